/*
 * Reads an answer through the wrapped source and strips its escape sequences in one forward pass,
 * leaving how the answer ended untouched.
 */
#include "terminal/line_mode_answers.h"

#include <cstdint>

namespace qv {
namespace {

constexpr char kEscape = '\x1b';

bool isParameterOrIntermediate(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x3F; }
bool isFinal(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

}  // namespace

Text withoutEscapeSequences(std::string_view line) {
  Text kept;
  std::size_t i = 0;
  const auto byteAt = [&line](std::size_t at) { return static_cast<std::uint8_t>(line[at]); };
  while (i < line.size()) {
    if (line[i] != kEscape) {
      kept += line[i++];
      continue;
    }
    ++i;
    if (i == line.size()) {
      break;
    }
    const char introducer = line[i++];
    if (introducer == '[') {
      while (i < line.size() && isParameterOrIntermediate(byteAt(i))) {
        ++i;
      }
      // A byte that cannot end the sequence stays at i for the outer loop, where a second ESC
      // starts a sequence of its own: ESC [ 1 ESC [ D x keeps only x.
      if (i < line.size() && isFinal(byteAt(i))) {
        ++i;
      }
    } else if (introducer == 'O' && i < line.size()) {
      ++i;
    }
  }
  return kept;
}

TypedAnswer LineModeAnswers::readAnswer(const ScreenModel& screen, ScreenOutput& output) {
  TypedAnswer answer = lines_.readAnswer(screen, output);
  answer.line = withoutEscapeSequences(answer.line);
  return answer;
}

}  // namespace qv
