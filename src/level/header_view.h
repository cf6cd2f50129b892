#pragma once

#include "steps/level_location.h"
#include "steps/run_context.h"

namespace qv {

// Opens the level file on channel 1 and prints the four header values in colour 15.
void showLevelHeader(RunContext& run, const LevelLocation& level);

}  // namespace qv
