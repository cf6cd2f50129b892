#include "terminal/terminal_width.h"

#include "console/screen_model.h"

namespace qv {

TerminalWidth& fixedWidth() {
  class FixedWidth : public TerminalWidth {
   public:
    std::optional<int> takeChanged() override { return std::nullopt; }
  };
  static FixedWidth fixed;
  return fixed;
}

bool isNarrowTerminal(int columns) { return columns > 0 && columns < ScreenModel::kColumns; }

}  // namespace qv
