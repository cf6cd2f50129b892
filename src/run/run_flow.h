#pragma once

#include "console/console.h"
#include "files/open_files.h"

namespace qv {

// Runs qvedit from the banner to its end, which is always an endRun with the exit status.
[[noreturn]] void runQvedit(Console& console, OpenFiles& files);

}  // namespace qv
