#pragma once

#include "files/byte_file.h"
#include "steps/level_location.h"
#include "steps/run_context.h"

namespace qv {

// Opens the level file its holder holds, where it stays open for the value editors and
// the map view, and prints the four header values in colour 15.
void showLevelHeader(RunContext& run, const LevelLocation& level, ByteFile& levelFile);

}  // namespace qv
