#pragma once

#include <string>

#include "console/answer_source.h"

namespace qv {

// Answers read as lines of a redirected input: a line ends at a line feed, a carriage return
// just before it is dropped, and every other byte is taken as it is, up to 255 of them. A last
// line without a line feed is still an answer; only the next prompt meets the end.
class PipedAnswers : public AnswerSource {
 public:
  explicit PipedAnswers(ByteInput& input) : input_(input) {}

  TypedAnswer readAnswer(const ScreenModel& screen, ScreenOutput& output) override;
  // A redirected input has no keys to press: returns at once.
  void awaitKey(bool) override {}

 private:
  ByteInput& input_;
  std::string unread_;
  bool ended_ = false;
};

}  // namespace qv
