#pragma once

#include <string>

#include "console/screen_console.h"
#include "console/screen_model.h"

namespace qv {

// A console whose run, ended by a break or a failure, gives the screen back without waiting
// for a key (as when the input or the output is redirected).
inline constexpr bool kGivesScreenBackAtOnce = false;

// The screen model a console shows, as the tests read it: rows, cells and the cursor.
inline const ScreenModel& screenOf(const ScreenConsole& console) { return console.screen_; }

// The bytes of one row of the screen model, all its 80 columns.
inline std::string rowTextOf(const ScreenModel& screen, int row) {
  std::string text;
  for (int column = 1; column <= ScreenModel::kColumns; ++column) {
    text += static_cast<char>(screen.cellAt(row, column).byte);
  }
  return text;
}

}  // namespace qv
