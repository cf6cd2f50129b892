#pragma once

#include "base/texts.h"
#include "steps/run_context.h"

namespace qv {

// Asks the four change questions and runs the editors answered with "y".
void askHeaderChanges(RunContext& run);
void editTimeLimit(RunContext& run);
void editHeaderByte(RunContext& run, const Text& prompt, int recordOffset);

}  // namespace qv
