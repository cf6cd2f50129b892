#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "console/screen_output.h"

namespace qv {

// Shows the screen where the output is not a terminal: a plain transcript of UTF-8 glyphs,
// one "\n" per screen row (a row that wraps behind column 80 too), no escape sequences and no
// bell. Text that cannot be seen, its foreground as shown being its background, is written as
// blanks, as a person looking at the screen would read it.
class TranscriptOutput : public ScreenOutput {
 public:
  using Write = std::function<void(std::string_view)>;
  explicit TranscriptOutput(Write write);

  void printCell(const Cell& cell) override;
  void endRow(const Cell& blank) override;
  // Starts a new row only when the last one is unfinished.
  void clear(const Cell& blank) override;
  void bell() override {}
  // The answer is written once it is finished, by the cells printed after the rewind.
  void showAnswer(const AnswerView&) override {}
  void rewindAnswer() override {}
  void flush() override;

 private:
  Write write_;
  std::string buffer_;
  bool rowUnfinished_ = false;
};

}  // namespace qv
