#pragma once

#include <functional>
#include <string_view>

namespace qv {

// Where the lines a run tells its caller go (ScreenConsole's toCaller): the standard error,
// unless that shows on the terminal the dialogue is drawn on (dialogueOnTerminal: the standard
// output is a terminal), where they would land in the middle of the screen; nowhere then.
std::function<void(std::string_view)> callerLinesBeside(bool dialogueOnTerminal);

}  // namespace qv
