#pragma once

#include <string_view>

#include "console/screen_console.h"
#include "files/open_files.h"

namespace qv {

// How the program's run ends, wherever it stands. A run ends at once rather than unwinding to
// main: the files hold no buffered bytes, and the terminal is given back by the platform's
// exit handler.

// Installs the run's end (setRunEndHandler): every end of the run closes its files, finishes
// its console and exits with the status. Both must live until the process ends.
void endRunsHere(ScreenConsole& console, OpenFiles& files);

// The output sink of the screen's device: the bytes go to the standard output. Output that
// cannot be written (a full disk, a closed pipe, an I/O error) stops the run at once with
// "qvedit: cannot write output:" and the reason on the standard error and status 255: going on
// would change files with nobody told.
void writeOutput(std::string_view bytes);

// The new-handler (std::set_new_handler): running out of memory stops the run as failed output
// does, wherever the allocation was, with "qvedit: out of memory": no file is changed after
// it, and the terminal is not left raw by an abort.
void outOfMemory();

// Whether the run's window closes when it ends: a console on both sides that belongs to the
// run alone (as after a double-click; never a shell's, never in pipe mode).
bool windowClosesWithRun();

}  // namespace qv
