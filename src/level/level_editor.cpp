#include "level/level_editor.h"

namespace qv {

void runLevelEditor(RunContext& run, const ObjectTable& objects) {
  showLevelHeader(run);
  askHeaderChanges(run);
  drawLevelMap(run, objects);
}

}  // namespace qv
