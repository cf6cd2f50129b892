/*
 * Supplies one shared TerminalWidth that reports no change, however often it is asked.
 */
#include "terminal/terminal_width.h"

namespace qv {

TerminalWidth& fixedWidth() {
  class FixedWidth : public TerminalWidth {
   public:
    std::optional<int> takeChanged() override { return std::nullopt; }
  };
  static FixedWidth fixed;
  return fixed;
}

}  // namespace qv
