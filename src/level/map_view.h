#pragma once

#include "data/game_tables.h"
#include "steps/level_location.h"
#include "steps/run_context.h"

namespace qv {

// Draws record offsets 15..345 as cells of two columns, closes all files and ends the run.
[[noreturn]] void drawLevelMap(RunContext& run, const LevelLocation& level,
                               const ObjectTable& objects);

}  // namespace qv
