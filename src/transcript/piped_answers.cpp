#include "transcript/piped_answers.h"

#include "console/prompts.h"

namespace qv {

TypedAnswer PipedAnswers::readAnswer(const ScreenModel&, ScreenOutput& output) {
  // The line is kept to one byte beyond the limit, so that a carriage return in that place
  // can still be told from a kept byte.
  std::string line;
  bool lineTooLong = false;
  bool anyByte = false;
  std::size_t next = 0;
  for (;;) {
    for (; next < unread_.size(); ++next) {
      const char byte = unread_[next];
      if (byte == '\n') {
        unread_.erase(0, next + 1);
        if (!lineTooLong && !line.empty() && line.back() == '\r') {
          line.pop_back();
        }
        line.resize(std::min(line.size(), kAnswerLimit));
        return {line, AnswerEnd::entered};
      }
      anyByte = true;
      if (line.size() <= kAnswerLimit) {
        line += byte;
      } else {
        lineTooLong = true;
      }
    }
    unread_.clear();
    next = 0;
    if (ended_) {
      if (!anyByte) {
        return {"", AnswerEnd::endOfInput};
      }
      // A last line without its line feed may still have its carriage return.
      if (!lineTooLong && !line.empty() && line.back() == '\r') {
        line.pop_back();
      }
      line.resize(std::min(line.size(), kAnswerLimit));
      return {line, AnswerEnd::entered};
    }
    output.flush();
    InputChunk chunk = input_.read(std::nullopt, kBreakable);
    if (chunk.interrupted) {
      // The bytes of the line that had come are what was typed when the break came.
      line.resize(std::min(line.size(), kAnswerLimit));
      return {line, AnswerEnd::breakKey};
    }
    ended_ = chunk.ended && chunk.bytes.empty();
    unread_ = std::move(chunk.bytes);
  }
}

}  // namespace qv
