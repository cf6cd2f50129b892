#include "transcript/piped_answers.h"

#include <string_view>

#include "base/cp437.h"
#include "console/prompts.h"

namespace qv {
namespace {

// The longest UTF-8 form of a PC character.
constexpr std::size_t kLongestSequence = 3;
// The bytes of a line that are kept: those of 255 characters even when each came as the
// longest sequence, a carriage return, and one more. A line cut there has more characters than
// the limit and is refused whatever lies behind, and a line without end fills no memory.
constexpr std::size_t kKeptBytes = kLongestSequence * kAnswerLimit + 2;

// What was typed of a line when a break came, in PC characters, cut to the limit: the run ends
// with it, and it is shown, never used.
Text brokenOffAnswer(std::string_view bytes) {
  Text answer = pcTextOf(bytes);
  if (answer.size() > kAnswerLimit) {
    answer.resize(kAnswerLimit);
  }
  return answer;
}

// A whole line as an answer, less a carriage return at its end (CR LF, or a last line that
// ends in CR alone), or its refusal when it is longer than any answer may be.
TypedAnswer enteredAnswer(std::string_view bytes) {
  Text line = pcTextOf(bytes);
  if (!line.empty() && line.back() == '\r') {
    line.pop_back();
  }
  if (line.size() > kAnswerLimit) {
    return {"", AnswerEnd::refused, "standard input: a line longer than 255 characters"};
  }
  return {std::move(line), AnswerEnd::entered};
}

}  // namespace

bool PipedAnswers::readMore(ScreenOutput& output) {
  input_.expectBreakableRead();
  output.flush();
  InputChunk chunk = input_.read(std::nullopt, kBreakable);
  if (chunk.interrupted) {
    return false;
  }
  ended_ = chunk.ended && chunk.bytes.empty();
  unread_ += chunk.bytes;
  return true;
}

TypedAnswer PipedAnswers::readAnswer(const ScreenModel&, ScreenOutput& output) {
  if (atStart_) {
    // The marks are looked for in the input's first bytes, however they came in.
    while (!ended_ && unread_.size() < kUtf8Mark.size() && kUtf8Mark.starts_with(unread_) &&
           unread_.find('\n') == std::string::npos) {
      if (!readMore(output)) {
        return {brokenOffAnswer(unread_), AnswerEnd::breakKey};
      }
    }
    atStart_ = false;
    if (unread_.starts_with(kUtf8Mark)) {
      unread_.erase(0, kUtf8Mark.size());
    } else if (startsWithUtf16Mark(unread_)) {
      return {"", AnswerEnd::refused, "standard input: UTF-16: save it as UTF-8 or ASCII"};
    }
  }
  std::string line;
  bool anyByte = false;
  for (;;) {
    const std::size_t end = unread_.find('\n');
    const std::string_view part = std::string_view(unread_).substr(0, end);
    anyByte = anyByte || !part.empty();
    line.append(part.substr(0, kKeptBytes - line.size()));
    if (end != std::string::npos) {
      unread_.erase(0, end + 1);
      return enteredAnswer(line);
    }
    unread_.clear();
    if (ended_) {
      if (!anyByte) {
        return {"", AnswerEnd::endOfInput};
      }
      // A last line without its line feed may still have its carriage return.
      return enteredAnswer(line);
    }
    if (!readMore(output)) {
      // The bytes of the line that had come are what was typed when the break came.
      return {brokenOffAnswer(line), AnswerEnd::breakKey};
    }
  }
}

}  // namespace qv
