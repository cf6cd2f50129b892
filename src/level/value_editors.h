#pragma once

#include "base/texts.h"
#include "steps/level_location.h"
#include "steps/run_context.h"

namespace qv {

// Asks the four change questions and runs the editors answered with "y".
void askHeaderChanges(RunContext& run, const LevelLocation& level);
void editTimeLimit(RunContext& run, const LevelLocation& level);
void editHeaderByte(RunContext& run, const LevelLocation& level, const Text& prompt,
                    int recordOffset);

}  // namespace qv
