#pragma once

#include "base/texts.h"
#include "files/held_file.h"
#include "steps/level_location.h"
#include "steps/run_context.h"

namespace qv {

// Asks the four change questions and runs the editors answered with "y", on the level file
// open on its holder's channel.
void askHeaderChanges(RunContext& run, const LevelLocation& level, const HeldFile& levelFile);
void editTimeLimit(RunContext& run, const LevelLocation& level, const HeldFile& levelFile);
void editHeaderByte(RunContext& run, const LevelLocation& level, const HeldFile& levelFile,
                    const Text& prompt, int recordOffset);

}  // namespace qv
