#pragma once

#include <array>

#include "base/numbers.h"
#include "base/texts.h"
#include "steps/run_context.h"

namespace qv {

// How one tile value of a level map is drawn.
struct ObjectEntry {
  Text name;
  Real foreground = 0;
  Real background = 0;
  Text glyph;
};

// Slot v describes map byte value v; slots 1..61 come from "qvobj2.dat", 0 and 62 stay empty.
using ObjectTable = std::array<ObjectEntry, 63>;
// Entry k is the 0-based offset of level k's record in the ROM image; 0 means not located.
using LevelIndex = std::array<Real, 100>;

struct GameTables {
  ObjectTable objects{};
  LevelIndex levels{};
};

// The two data files, in the current directory.
inline constexpr const char* kObjectTableFileName = "qvobj2.dat";
inline constexpr const char* kLevelIndexFileName = "levels.dat";

// Reads "qvobj2.dat" and "levels.dat" from the current directory into the tables.
void loadGameTables(RunContext& run, GameTables& tables);

// pathFileAccessError when the name may lead to one of the two data files, under any spelling
// (files/same_file.h): no run writes them. None otherwise.
Failure refuseDataFile(const OpenFiles& files, const Text& name);
// What the caller is told of a name refused so, beside the name.
inline constexpr CallerReason kDataFileReason{
    "one of the data files, under this or another spelling: qvedit never writes them"};

// The level index entry of the level number rounded to the nearest whole number (ties to
// even); 0 for a level not located, for numbers outside 0..99, and for an entry that is
// negative, puts the record's last position above 2^24 or lies halfway between two offsets. Fails
// with overflow when the number does not round into -32768..32767.
Outcome<Real> lookUpLevel(const LevelIndex& levels, double levelNumber);

}  // namespace qv
