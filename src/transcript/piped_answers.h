#pragma once

#include <string>

#include "console/answer_source.h"
#include "console/screen_output.h"

namespace qv {

// Answers read as lines of a redirected input: a line ends at a line feed, a carriage return
// just before it is dropped, and the rest is taken in PC characters (pcTextOf: the UTF-8 of a
// character CP437 has among 128..255 becomes its byte, every other byte is taken as it is). A
// last line without a line feed is still an answer; only the next prompt meets the end.
// A UTF-8 byte-order mark at the start of the input is skipped. Refused, with nothing of it
// used: a line of more than 255 characters (an answer typed at a keyboard is never longer, and
// its head alone is no answer anybody gave), and an input that starts with a UTF-16
// byte-order mark, whose lines would all be misread.
class PipedAnswers : public AnswerSource {
 public:
  explicit PipedAnswers(ByteInput& input) : input_(input) {}

  TypedAnswer readAnswer(const ScreenModel& screen, ScreenOutput& output) override;
  // A redirected input has no keys to press: returns at once.
  void awaitKey(bool, const ScreenModel&, ScreenOutput&) override {}

 private:
  ByteInput& input_;
  // Adds what the input gives next to unread_, after writing out what is shown; false after a
  // break.
  bool readMore(ScreenOutput& output);

  std::string unread_;
  bool ended_ = false;
  bool atStart_ = true;
};

}  // namespace qv
