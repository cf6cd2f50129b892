#pragma once

namespace qv {

// What ends a run: the program installs one that finishes where it stands (closes the
// files, writes out the console, exits with the status), so that a run ended at any depth
// costs no unwinding. It must not return.
using RunEndHandler = void (*)(int exitStatus);
void setRunEndHandler(RunEndHandler handler);

// Ends the run with the exit status through the installed handler; every end of a run comes
// here. With no handler installed, or one that returns, the process aborts.
[[noreturn]] void endRun(int exitStatus = 0);

// The end of a run as an exception, for a handler that unwinds to whoever started the run
// instead of ending the process (a test, a fuzz target): it throws this with the status.
struct RunEnded {
  int exitStatus = 0;
};

}  // namespace qv
