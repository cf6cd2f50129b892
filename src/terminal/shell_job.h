#pragma once

#include "terminal/job_control.h"

namespace qv {

// The run as a shell's job: Ctrl-Z stops it, and a continue is noticed once by each who asks.
class ShellJob : public JobControl {
 public:
  void stop() override;
  bool takeContinued() override { return seen(continuesSeen_); }
  // Whether the run was continued since continuesSeen was last brought up to date, which this
  // does: one counter for each who asks (the typed answers, the renderer).
  static bool seen(int& continuesSeen);

 private:
  int continuesSeen_ = 0;
};

}  // namespace qv
