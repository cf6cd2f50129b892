#pragma once

#include <optional>

#include "terminal/terminal_width.h"

namespace qv {

// The width of the terminal on the output, asked again after each resize and each continue
// (a window resized while the run was stopped sent its signal to the shell).
class WindowWidth : public TerminalWidth {
 public:
  // columns: the width at the start; outputFd: the terminal's descriptor.
  WindowWidth(int outputFd, int columns) : outputFd_(outputFd), columns_(columns) {}
  std::optional<int> takeChanged() override;

 private:
  int outputFd_;
  int columns_;
  int resizesSeen_ = 0;
  int continuesSeen_ = 0;
};

}  // namespace qv
