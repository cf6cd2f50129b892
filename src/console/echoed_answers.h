#pragma once

#include <cstddef>

#include "console/answer_source.h"
#include "console/screen_output.h"

namespace qv {

// Answers typed in the terminal's own line mode on a terminal that is also the output: the
// terminal has shown the typing and the Enter that ended it, so the finished answer's cells
// and the line end behind it go to the screen model only, not to the device a second time.
class EchoedAnswerOutput : public ScreenOutput {
 public:
  explicit EchoedAnswerOutput(ScreenOutput& device) : device_(device) {}

  // The next `cells` cells printed, the wraps among them and the line end after them are
  // already on the device.
  void answerEchoed(std::size_t cells) {
    echoedCells_ = cells;
    echoPending_ = true;
  }

  void printCell(const Cell& cell) override;
  void endRow(const Cell& blank) override;
  void clear(const Cell& blank) override;
  void bell() override { device_.bell(); }
  void showAnswer(const AnswerView& view) override { device_.showAnswer(view); }
  void rewindAnswer() override { device_.rewindAnswer(); }
  void deviceReturned() override { device_.deviceReturned(); }
  void giveBack() override { device_.giveBack(); }
  void flush() override { device_.flush(); }

 private:
  ScreenOutput& device_;
  std::size_t echoedCells_ = 0;
  bool echoPending_ = false;
};

// The answers of such a terminal: each one entered is marked as echoed on the output.
class EchoedAnswers : public AnswerSource {
 public:
  EchoedAnswers(AnswerSource& lines, EchoedAnswerOutput& output) : lines_(lines), output_(output) {}

  TypedAnswer readAnswer(const ScreenModel& screen, ScreenOutput& output) override;
  void awaitKey(bool dropTypeAhead, const ScreenModel& screen, ScreenOutput& output) override {
    lines_.awaitKey(dropTypeAhead, screen, output);
  }

 private:
  AnswerSource& lines_;
  EchoedAnswerOutput& output_;
};

}  // namespace qv
