#include "level/level_editor.h"

#include "level/header_view.h"
#include "level/map_view.h"
#include "level/value_editors.h"

namespace qv {

void runLevelEditor(RunContext& run, const LevelLocation& level, const ObjectTable& objects) {
  showLevelHeader(run, level);
  askHeaderChanges(run, level);
  drawLevelMap(run, level, objects);
}

}  // namespace qv
