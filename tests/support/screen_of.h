#pragma once

#include "console/screen_console.h"

namespace qv {

// The screen model a console shows, as the tests read it: rows, cells and the cursor.
inline const ScreenModel& screenOf(const ScreenConsole& console) { return console.screen_; }

}  // namespace qv
