#pragma once

#include "files/held_file.h"
#include "steps/level_location.h"
#include "steps/run_context.h"

namespace qv {

// Opens the level file on its holder's channel, where it stays open for the value editors and
// the map view, and prints the four header values in colour 15.
void showLevelHeader(RunContext& run, const LevelLocation& level, const HeldFile& levelFile);

}  // namespace qv
