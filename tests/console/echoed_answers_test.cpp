/*
 * Checks that an answer the terminal has already echoed enters the screen without being sent to
 * the device again. Scripted lines reach the console through EchoedAnswers, and the console prints
 * through EchoedAnswerOutput to a recording device. Each test can so compare what was written with
 * what the screen holds.
 */
#include "console/echoed_answers.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "base/run_end.h"
#include "console/screen_console.h"
#include "console/tones.h"
#include "support/console_fakes.h"
#include "support/screen_of.h"

namespace qv {
namespace {

using test::FakeClock;
using test::RecordingOutput;
using test::RecordingTone;

// Answer lines as a terminal in line mode gives them.
class LinesTyped : public AnswerSource {
 public:
  explicit LinesTyped(std::deque<TypedAnswer> answers) : answers_(std::move(answers)) {}
  TypedAnswer readAnswer(const ScreenModel&, ScreenOutput&) override {
    TypedAnswer answer = answers_.front();
    // Taking the front needs an entry: script one answer for each read.
    answers_.pop_front();
    return answer;
  }
  void awaitKey(bool, const ScreenModel&, ScreenOutput&) override {}

 private:
  std::deque<TypedAnswer> answers_;
};

struct EchoBench {
  explicit EchoBench(std::deque<TypedAnswer> typed) : lines(std::move(typed)) {}

  RecordingOutput device;
  // Later members are built from earlier ones, so the declaration order matters.
  EchoedAnswerOutput output{device};
  LinesTyped lines;
  EchoedAnswers answers{lines, output};
  FakeClock clock;
  RecordingTone tone;
  Tones tones{clock, tone, [] {}};
  ScreenConsole console{output, answers, tones, kGivesScreenBackAtOnce};
};

TEST(EchoedAnswers, TheTerminalsEchoIsNotWrittenAgainButTheScreenHoldsIt) {
  // An answer that wraps behind column 80, and an empty one.
  const std::string longAnswer(100, 'a');
  EchoBench b({{longAnswer, AnswerEnd::entered}, {"", AnswerEnd::entered}});
  EXPECT_EQ(longAnswer, b.console.askText("name"));
  EXPECT_EQ("", b.console.askText("more"));
  b.console.printText("next", true);
  EXPECT_EQ("name? <rewind>more? <rewind>next|", b.device.events);
  // The prompt takes 6 of the 80 columns, leaving room for 74 of the 100 letters; 26 go on to row
  // 2.
  EXPECT_EQ("name? " + std::string(74, 'a'), rowTextOf(screenOf(b.console), 1));
  EXPECT_EQ(std::string(26, 'a') + std::string(54, ' '), rowTextOf(screenOf(b.console), 2));
  EXPECT_EQ("more? ", rowTextOf(screenOf(b.console), 3).substr(0, 6));
  // Rows 1 and 2 hold the long answer, 3 the empty one, 4 the printed line.
  EXPECT_EQ(5, screenOf(b.console).cursorRow());
}

TEST(EchoedAnswers, ABreakIsWrittenBehindWhatTheTerminalShows) {
  EchoBench b({{"", AnswerEnd::breakKey}});
  try {
    (void)b.console.askText("name");
    ADD_FAILURE() << "the run did not end";
  } catch (const RunEnded&) {
  }
  EXPECT_EQ("name? <rewind>*Break*|", b.device.events);
}

}  // namespace
}  // namespace qv
