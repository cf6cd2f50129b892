#include "level/level_editor.h"

#include "files/byte_file.h"
#include "level/header_view.h"
#include "level/map_view.h"
#include "level/value_editors.h"

namespace qv {

void runLevelEditor(RunContext& run, const LevelLocation& level, const ObjectTable& objects) {
  // The editor holds the level file from the header view, which opens it, to the map view,
  // which closes it as the run ends.
  ByteFile levelFile(run.files);
  showLevelHeader(run, level, levelFile);
  askHeaderChanges(run, level, levelFile);
  drawLevelMap(run, level, objects, levelFile);
}

}  // namespace qv
