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

// Whether a terminal of that many columns is too narrow for the screen at the start. The
// screen is 80 columns wide; a narrower terminal would wrap the rows at its own width and draw
// an edited answer over itself, so the run types in its line mode instead. A size it does not
// report (0) runs as a wide one.
bool isNarrowTerminal(int columns);

}  // namespace qv
