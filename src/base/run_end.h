#pragma once

namespace qv {

// The end of the run as an exception: thrown from any depth to the top of the run flow, where
// the channels are closed, a tone still sounding is cut off and the exit status is returned.
struct RunEnded {
  int exitStatus = 0;
};

// What ends the run at once instead of unwinding to the top: a program that can finish from
// where it stands (close, flush, exit) installs one and is spared the cost of a first throw,
// which is most of a short run's time. It must not return.
using RunEndHandler = void (*)(int exitStatus);
void setRunEndHandler(RunEndHandler handler);

// Ends the run with the exit status: through the handler when one is installed, otherwise by
// throwing RunEnded.
[[noreturn]] void endRun(int exitStatus = 0);

}  // namespace qv
