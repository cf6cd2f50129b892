#pragma once

#include <string_view>

#include "data/game_tables.h"
#include "steps/level_location.h"
#include "steps/run_context.h"

namespace qv {

// The first 16 bytes of every level dump.
inline constexpr std::string_view kDumpSignature = "ZUNK LEVEL DUMP!";
// Record offset k of a level lies at position kDumpRecordBase + k of its dump.
inline constexpr int kDumpRecordBase = 17;

// Copies one level of a ROM image into a dump file named from a level name and number,
// and ends the run.
[[noreturn]] void exportLevelDump(RunContext& run, const LevelIndex& levels);

// Asks for a dump's name and checks its signature. Returns the dump, with its record at
// kDumpRecordBase, when it is to be edited; otherwise ends the run.
LevelLocation openLevelDump(RunContext& run);

}  // namespace qv
