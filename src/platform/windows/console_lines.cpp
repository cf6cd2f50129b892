/*
 * Turns the outcome of one console line read into a break, an end or UTF-8 bytes.
 */
#include "platform/windows/console_lines.h"

#include "platform/windows/names.h"

namespace qv::platform::windows {

ReadResult resultOfConsoleLine(bool read, std::wstring_view line, bool breakAsked) {
  ReadResult result;
  // Comes first, since a break may leave the line empty, which the next test takes for the end.
  if (breakAsked) {
    result.interrupted = true;
    return result;
  }
  if (!read || line.empty() || line == L"\x1a\r\n" || line == L"\x1a") {
    result.ended = true;
    return result;
  }
  result.bytes = utf8Of(line);
  return result;
}

}  // namespace qv::platform::windows
