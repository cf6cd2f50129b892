#pragma once

namespace qv {

// Stopping the run as a shell's job and noticing that it was continued.
class JobControl {
 public:
  virtual ~JobControl() = default;
  // Gives the terminal back and stops the run with its whole job, a wrapper that started it
  // included (Ctrl-Z); returns once the run is continued, with the terminal as the run had it.
  virtual void stop() = 0;
  // True once for every time the run was continued since it was last asked (after a stop by
  // Ctrl-Z or from outside): the screen below the answer may have been written meanwhile.
  virtual bool takeContinued() = 0;
};

// For a run that is no shell's job: Ctrl-Z does nothing, and the run is never continued.
JobControl& noJobControl();

}  // namespace qv
