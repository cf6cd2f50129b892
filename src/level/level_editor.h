#pragma once

#include "data/game_tables.h"
#include "steps/level_location.h"
#include "steps/run_context.h"

namespace qv {

// Views and edits the level at its record base in its level file: the header view, the four
// header questions and the map view, which ends the run.
[[noreturn]] void runLevelEditor(RunContext& run, const LevelLocation& level,
                                 const ObjectTable& objects);

}  // namespace qv
