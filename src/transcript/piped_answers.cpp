#include "transcript/piped_answers.h"

#include <algorithm>
#include <string_view>

#include "base/cp437.h"
#include "console/prompts.h"

namespace qv {
namespace {

// The longest UTF-8 form of a PC character.
constexpr std::size_t kLongestSequence = 3;
// The bytes of a line that are kept: those of 255 characters even when each came as the
// longest sequence, and one more. A line cut there has more characters than the limit, so what
// lies behind cannot change the answer, and a line without end fills no memory.
constexpr std::size_t kKeptBytes = kLongestSequence * kAnswerLimit + 1;

// What becomes of a carriage return at the end of the bytes: a line's end (CR LF) drops it;
// bytes cut off by a break keep what was typed.
enum class LastCarriageReturn { dropped, kept };

// The answer the kept bytes of a line give: the line in PC characters, cut to the limit.
Text answerOf(std::string_view bytes, LastCarriageReturn carriageReturn) {
  Text answer = pcTextOf(bytes);
  if (carriageReturn == LastCarriageReturn::dropped && !answer.empty() && answer.back() == '\r') {
    answer.pop_back();
  }
  answer.resize(std::min(answer.size(), kAnswerLimit));
  return answer;
}

}  // namespace

TypedAnswer PipedAnswers::readAnswer(const ScreenModel&, ScreenOutput& output) {
  std::string line;
  bool anyByte = false;
  for (;;) {
    const std::size_t end = unread_.find('\n');
    const std::string_view part = std::string_view(unread_).substr(0, end);
    anyByte = anyByte || !part.empty();
    line.append(part.substr(0, kKeptBytes - line.size()));
    if (end != std::string::npos) {
      unread_.erase(0, end + 1);
      return {answerOf(line, LastCarriageReturn::dropped), AnswerEnd::entered};
    }
    unread_.clear();
    if (ended_) {
      if (!anyByte) {
        return {"", AnswerEnd::endOfInput};
      }
      // A last line without its line feed may still have its carriage return.
      return {answerOf(line, LastCarriageReturn::dropped), AnswerEnd::entered};
    }
    input_.expectBreakableRead();
    output.flush();
    InputChunk chunk = input_.read(std::nullopt, kBreakable);
    if (chunk.interrupted) {
      // The bytes of the line that had come are what was typed when the break came.
      return {answerOf(line, LastCarriageReturn::kept), AnswerEnd::breakKey};
    }
    ended_ = chunk.ended && chunk.bytes.empty();
    unread_ = std::move(chunk.bytes);
  }
}

}  // namespace qv
