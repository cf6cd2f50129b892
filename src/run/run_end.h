#pragma once

namespace qv {

// Thrown to end the run: the one way back from any depth of the run to its top, where the
// channels are closed, a tone still sounding is cut off and the exit status is returned.
struct RunEnded {
  int exitStatus = 0;
};

[[noreturn]] inline void endRun() { throw RunEnded{0}; }

}  // namespace qv
