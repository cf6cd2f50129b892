#pragma once

#include <string_view>

#include "base/texts.h"
#include "console/answer_source.h"

namespace qv {

// The line without the escape sequences in it, by ECMA-48's rules: ESC [ with its parameter
// and intermediate bytes (0x20..0x3F) up to a final byte 0x40..0x7E (a byte outside both
// ends the sequence and is kept); ESC O and one byte; otherwise ESC and one byte. An ESC at
// the end goes alone.
Text withoutEscapeSequences(std::string_view line);

// Answers typed in a terminal's own line mode: a key its line editing does not know (an
// arrow, Home, a function key) arrives as its escape sequence among the characters, and is
// dropped from the answer, so that no answer typed at a terminal holds an ESC.
class LineModeAnswers : public AnswerSource {
 public:
  explicit LineModeAnswers(AnswerSource& lines) : lines_(lines) {}

  TypedAnswer readAnswer(const ScreenModel& screen, ScreenOutput& output) override;
  void awaitKey(bool dropTypeAhead, const ScreenModel& screen, ScreenOutput& output) override {
    lines_.awaitKey(dropTypeAhead, screen, output);
  }

 private:
  AnswerSource& lines_;
};

}  // namespace qv
