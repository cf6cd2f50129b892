#pragma once

#include "base/texts.h"
#include "files/byte_file.h"
#include "steps/level_location.h"
#include "steps/run_context.h"

namespace qv {

// Asks the four change questions and runs the editors answered with "y", on the level file
// its holder holds open.
void askHeaderChanges(RunContext& run, const LevelLocation& level, ByteFile& levelFile);
void editTimeLimit(RunContext& run, const LevelLocation& level, ByteFile& levelFile);
void editHeaderByte(RunContext& run, const LevelLocation& level, ByteFile& levelFile,
                    const Text& prompt, int recordOffset);

}  // namespace qv
