/*
 * Compares the resize and continue counts with those last seen, and queries the terminal only when
 * one moved.
 */
#include "terminal/window_width.h"

#include "platform/terminal.h"

namespace qv {

std::optional<int> WindowWidth::takeChanged() {
  const int resizes = platform::resizesSoFar();
  const int continues = platform::continuesSoFar();
  if (resizes == resizesSeen_ && continues == continuesSeen_) {
    return std::nullopt;
  }
  // The counts read before the size are kept, so a resize arriving meanwhile leads to another
  // query.
  resizesSeen_ = resizes;
  continuesSeen_ = continues;
  const int columns = platform::terminalSize(outputFd_).columns;
  if (columns == columns_) {
    return std::nullopt;
  }
  columns_ = columns;
  return columns;
}

}  // namespace qv
