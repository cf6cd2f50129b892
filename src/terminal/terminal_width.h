#pragma once

#include <optional>

namespace qv {

// The terminal's width as it changes during the run: a window resized.
class TerminalWidth {
 public:
  virtual ~TerminalWidth() = default;
  // The terminal's columns now (0 when it does not tell), once for every change since the
  // last call; nothing when it did not change.
  virtual std::optional<int> takeChanged() = 0;
};

// For a terminal whose width never changes (or is never told).
TerminalWidth& fixedWidth();

}  // namespace qv
