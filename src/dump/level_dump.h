#pragma once

#include "data/game_tables.h"
#include "data/record_layout.h"
#include "steps/run_context.h"

namespace qv {

// Copies one level of a ROM image into a dump file named from a level name and number,
// and ends the run.
[[noreturn]] void exportLevelDump(RunContext& run, const LevelIndex& levels);

// Asks for a dump's name and checks its signature. Returns when the dump is to be edited,
// with levelFileName and recordBase set; otherwise ends the run.
void openLevelDump(RunContext& run);

}  // namespace qv
