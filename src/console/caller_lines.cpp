/*
 * Decides once, at the call, whether the caller's lines are written or dropped.
 */
#include "console/caller_lines.h"

#include "platform/standard_streams.h"
#include "platform/terminal.h"

namespace qv {

std::function<void(std::string_view)> callerLinesBeside(bool dialogueOnTerminal) {
  if (dialogueOnTerminal &&
      platform::isSameTerminal(platform::kStandardOutput, platform::kStandardError)) {
    // An empty function, which ScreenConsole::tellCaller tests for before calling.
    return {};
  }
  return [](std::string_view line) { (void)platform::writeAll(platform::kStandardError, line); };
}

}  // namespace qv
