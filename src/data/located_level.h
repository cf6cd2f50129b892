#pragma once

#include "base/failure.h"
#include "base/numbers.h"
#include "data/game_tables.h"
#include "steps/run_context.h"

namespace qv {

// Asks "level number?" until the level index locates the level, and returns the number as it
// was answered. A level not located, and a number the lookup refuses (the trap reports that),
// print "the data for that level has not been found yet. try again." and ask again.
Real askLocatedLevel(RunContext& run, const LevelIndex& levels);

// The position of the level's record in the ROM image: its level index entry plus 1. Fails as
// lookUpLevel does.
Outcome<Real> recordBaseOf(const LevelIndex& levels, Real levelNumber);

}  // namespace qv
