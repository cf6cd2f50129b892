#include "steps/error_trap.h"

#include <gtest/gtest.h>

#include "base/run_end.h"
#include "support/fake_console.h"
#include "support/run_end_throws.h"

namespace qv {
namespace {

using test::exitStatusOf;
using test::FakeConsole;

TEST(ErrorTrap, ReportsAnyOtherFailureAndLetsTheRunGoOn) {
  FakeConsole console;
  ErrorTrap trap(console);

  EXPECT_FALSE(trap(Failure::illegalFunctionCall));
  EXPECT_EQ("UNEXPECTED ERROR\nERROR CODE 5 \n", console.transcript());
  ASSERT_EQ(1u, console.tones.size());
  EXPECT_EQ(200, console.tones[0].frequencyHz);
  EXPECT_DOUBLE_EQ(0.1, console.tones[0].durationTicks);
  // The report leaves the foreground white for whatever is printed next.
  EXPECT_EQ(kWhite, console.foreground);
  for (const auto& item : console.items) {
    EXPECT_EQ(kWhite, item.foreground) << item.text;
  }
}

TEST(ErrorTrap, NoFailureIsNoReport) {
  FakeConsole console;
  ErrorTrap trap(console);
  EXPECT_TRUE(trap(Failure::none));
  EXPECT_TRUE(console.items.empty());
  EXPECT_TRUE(console.tones.empty());
}

// The step that opens a file says which one it is: a missing data file sends the user to the
// preparation tool, a missing level file is named back; both end the run without a tone.
TEST(ErrorTrap, AMissingFileEndsTheRunWithTheMessageForThatFile) {
  const struct {
    FileToOpen file;
    const char* transcript;
  } kCases[] = {
      {FileToOpen::dataFile(), "PLEASE RUN QVPREP.EXE FIRST!\n"},
      {FileToOpen::levelFile("nosuch.nes"),
       "nosuch.nes does not exist. Try a diffrent file name.\n"},
      {FileToOpen::levelFile(""), " does not exist. Try a diffrent file name.\n"},
  };
  for (const auto& c : kCases) {
    FakeConsole console;
    ErrorTrap trap(console);
    EXPECT_EQ(1, exitStatusOf([&] { trap(Failure::fileNotFound, c.file); })) << "the run went on";
    EXPECT_EQ(c.transcript, console.transcript());
    EXPECT_TRUE(console.tones.empty());
  }
}

// Any other failure of an opening step is reported like every failure, and the run goes on.
TEST(ErrorTrap, AFileThatCannotBeOpenedOtherwiseIsReportedAndTheRunGoesOn) {
  for (const FileToOpen& file : {FileToOpen::dataFile(), FileToOpen::levelFile("level.nes")}) {
    FakeConsole console;
    ErrorTrap trap(console);
    EXPECT_EQ(std::nullopt, exitStatusOf([&] {
                EXPECT_FALSE(trap(Failure::pathFileAccessError, file));
                EXPECT_TRUE(trap(Failure::none, file));
              }));
    EXPECT_EQ("UNEXPECTED ERROR\nERROR CODE 75 \n", console.transcript());
  }
}

// A procedure whose steps fail on purpose: each failing step is reported, what it was to
// assign keeps its old value, and the next step runs.
TEST(ErrorTrap, AFailingStepIsReportedAndTheNextStepRuns) {
  FakeConsole console;
  ErrorTrap trap(console);

  int value = 7;
  int steps = 0;
  trap.assign(value, Outcome<int>::failed(Failure::overflow));
  steps += 1;
  trap.assign(value, Outcome<int>{9});
  steps += 1;
  EXPECT_EQ(9, value);
  trap.assign(value, Outcome<int>{11, Failure::illegalFunctionCall});
  steps += 1;
  EXPECT_EQ(9, value) << "a failing step assigned its value";
  EXPECT_EQ(3, steps);
  EXPECT_EQ("UNEXPECTED ERROR\nERROR CODE 6 \nUNEXPECTED ERROR\nERROR CODE 5 \n",
            console.transcript());
}

TEST(ErrorTrap, AFailingTestGoesOnWithTheBranchWrittenBelowIt) {
  FakeConsole console;
  ErrorTrap trap(console);
  EXPECT_TRUE(trap.goesOnBelow({true}));
  EXPECT_FALSE(trap.goesOnBelow({false}));
  EXPECT_TRUE(console.items.empty());
  EXPECT_TRUE(trap.goesOnBelow({false, Failure::overflow}));
  EXPECT_EQ("UNEXPECTED ERROR\nERROR CODE 6 \n", console.transcript());
}

}  // namespace
}  // namespace qv
