#pragma once

namespace qv {

// The exit statuses of a run. A run ends with kEndedWell when it did everything it was asked
// and reported no failure; kEndedWithFailure when it ended normally but reported one (a code,
// "failed - inserted", a file missing, "Not a level dump!"), so that a caller can tell a change
// that was not made; kEndedByBreak after a break at a prompt, as shells report an interrupted
// program; kEndedByFailure when it could not go on (the answers ran out or were refused, the
// console failed, the output could not be written, memory ran out).
inline constexpr int kEndedWell = 0;
inline constexpr int kEndedWithFailure = 1;
inline constexpr int kEndedByBreak = 130;
inline constexpr int kEndedByFailure = 255;

// What ends a run: the program installs one that finishes where it stands (closes the
// files, writes out the console, exits with the status), so that a run ended at any depth
// costs no unwinding. It must not return.
using RunEndHandler = void (*)(int exitStatus);
void setRunEndHandler(RunEndHandler handler);

// Ends the run with the exit status through the installed handler; every end of a run comes
// here. With no handler installed, or one that returns, the process aborts.
[[noreturn]] void endRun(int exitStatus);

// The end of a run as an exception, for a handler that unwinds to whoever started the run
// instead of ending the process (a test, a fuzz target): it throws this with the status.
struct RunEnded {
  int exitStatus = 0;
};

}  // namespace qv
