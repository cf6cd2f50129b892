#pragma once

#include "console/screen_console.h"

namespace qv {

// A console whose run, ended by a break or a failure, gives the screen back without waiting
// for a key (as when the input or the output is redirected).
inline constexpr bool kGivesScreenBackAtOnce = false;

// The screen model a console shows, as the tests read it: rows, cells and the cursor.
inline const ScreenModel& screenOf(const ScreenConsole& console) { return console.screen_; }

}  // namespace qv
