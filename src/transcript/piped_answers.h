#pragma once

#include <string>

#include "console/answer_source.h"

namespace qv {

// Answers read as lines of a redirected input: a line ends at a line feed, a carriage return
// just before it is dropped, and the rest is taken in PC characters (pcTextOf: the UTF-8 of a
// character CP437 has among 128..255 becomes its byte, every other byte is taken as it is), up
// to 255 characters. A last line without a line feed is still an answer; only the next prompt
// meets the end.
class PipedAnswers : public AnswerSource {
 public:
  explicit PipedAnswers(ByteInput& input) : input_(input) {}

  TypedAnswer readAnswer(const ScreenModel& screen, ScreenOutput& output) override;
  // A redirected input has no keys to press: returns at once.
  void awaitKey(bool, const ScreenModel&, ScreenOutput&) override {}

 private:
  ByteInput& input_;
  std::string unread_;
  bool ended_ = false;
};

}  // namespace qv
