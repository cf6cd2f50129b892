#pragma once

#include "data/game_tables.h"
#include "data/record_layout.h"
#include "steps/level_location.h"
#include "steps/run_context.h"

namespace qv {

// Copies one level of a ROM image into a dump file named from a level name and number,
// and ends the run.
[[noreturn]] void exportLevelDump(RunContext& run, const LevelIndex& levels);

// Asks for a dump's name and checks its signature. Returns the dump, with its record at
// kDumpRecordBase, when it is to be edited; otherwise ends the run.
LevelLocation openLevelDump(RunContext& run);

}  // namespace qv
