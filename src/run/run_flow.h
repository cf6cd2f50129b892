#pragma once

#include "console/console.h"
#include "files/file_channels.h"

namespace qv {

// Runs qvedit from the banner to its end, which is always an endRun with the exit status.
[[noreturn]] void runQvedit(Console& console, FileChannels& files);

}  // namespace qv
