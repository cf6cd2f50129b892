#pragma once

#include "base/numbers.h"
#include "data/game_tables.h"
#include "steps/run_context.h"

namespace qv {

// A level the level index locates: the number as it was answered, and the position of the
// level's record in the ROM image (its level index entry plus 1).
struct LocatedLevel {
  Real levelNumber = 0;
  Real recordBase = 0;
};

// Asks "level number?" until the level index locates the level. A level not located, and a
// number the lookup refuses (the trap reports that), print "the data for that level has not
// been found yet. try again." and ask again.
LocatedLevel askLocatedLevel(RunContext& run, const LevelIndex& levels);

}  // namespace qv
