#pragma once

#include "data/game_tables.h"
#include "steps/run_context.h"

namespace qv {

// Views and edits the level at run.state.recordBase of run.state.levelFileName: the header
// view, the four header questions and the map view, which ends the run.
[[noreturn]] void runLevelEditor(RunContext& run, const ObjectTable& objects);

}  // namespace qv
