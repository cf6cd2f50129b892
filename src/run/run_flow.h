#pragma once

#include "console/console.h"
#include "files/file_channels.h"

namespace qv {

// Runs qvedit from the banner to its end and returns the process's exit status.
int runQvedit(Console& console, FileChannels& files);

}  // namespace qv
