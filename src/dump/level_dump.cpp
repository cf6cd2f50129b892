// Placeholder, replaced by the level dump export and opening.
#include "dump/level_dump.h"

#include "run/run_end.h"

namespace qv {

void exportLevelDump(RunContext&, const LevelIndex&) { endRun(); }
void openLevelDump(RunContext&) { endRun(); }

}  // namespace qv
