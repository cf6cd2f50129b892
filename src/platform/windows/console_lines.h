#pragma once

#include <string_view>

#include "platform/terminal.h"

namespace qv::platform::windows {

// What one read of the console in its own line mode gives the run: read, whether the read
// succeeded; line, the characters it gave; breakAsked, whether a break came while it waited.
// A break is the break, whatever the read gave (Ctrl-C ends the read with the line typed so
// far, or with nothing); a failed read is the end of the input, and so is a line of Ctrl-Z
// alone, as for any console program; any other line is its UTF-8.
ReadResult resultOfConsoleLine(bool read, std::wstring_view line, bool breakAsked);

}  // namespace qv::platform::windows
