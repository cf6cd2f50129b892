#pragma once

#include "data/game_tables.h"
#include "files/byte_file.h"
#include "steps/level_location.h"
#include "steps/run_context.h"

namespace qv {

// Draws record offsets 15..345 of the level file as cells of two columns, closes the file and
// ends the run.
[[noreturn]] void drawLevelMap(RunContext& run, const LevelLocation& level,
                               const ObjectTable& objects, ByteFile& levelFile);

}  // namespace qv
