// Placeholder, replaced by the level editor.
#include "level/level_editor.h"

#include "run/run_end.h"

namespace qv {

void runLevelEditor(RunContext&, const ObjectTable&) { endRun(); }

}  // namespace qv
