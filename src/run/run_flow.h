#pragma once

#include "console/console.h"
#include "files/file_witness.h"
#include "files/open_files.h"

namespace qv {

// Runs qvedit from the banner to its end, which is always an endRun with the exit status.
// witness: the file system under the run's files as it saw their calls, so that a failure
// told to the caller names its file and the system's reason; none leaves both out.
[[noreturn]] void runQvedit(Console& console, OpenFiles& files, FileWitness* witness = nullptr);

}  // namespace qv
