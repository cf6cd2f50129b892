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
  RunState state;
  state.tablesLoaded = true;
  ErrorTrap trap(console, state);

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
  RunState state;
  ErrorTrap trap(console, state);
  EXPECT_TRUE(trap(Failure::none));
  EXPECT_TRUE(console.items.empty());
  EXPECT_TRUE(console.tones.empty());
}

TEST(ErrorTrap, MissingDataFileEndsTheRunWithTheRequestToPrepareThem) {
  FakeConsole console;
  RunState state;
  ErrorTrap trap(console, state);
  EXPECT_EQ(0, exitStatusOf([&trap] { trap(Failure::fileNotFound); })) << "the run went on";
  EXPECT_EQ("PLEASE RUN QVPREP.EXE FIRST!\n", console.transcript());
  EXPECT_TRUE(console.tones.empty());
}

TEST(ErrorTrap, MissingLevelFileEndsTheRunWithItsName) {
  FakeConsole console;
  RunState state;
  state.tablesLoaded = true;
  state.levelFileName = "nosuch.nes";
  ErrorTrap trap(console, state);
  EXPECT_EQ(0, exitStatusOf([&trap] { trap(Failure::fileNotFound); })) << "the run went on";
  EXPECT_EQ("nosuch.nes does not exist. Try a diffrent file name.\n", console.transcript());
}

// A procedure whose steps fail on purpose: each failing step is reported, what it was to
// assign keeps its old value, and the next step runs.
TEST(ErrorTrap, AFailingStepIsReportedAndTheNextStepRuns) {
  FakeConsole console;
  RunState state;
  state.tablesLoaded = true;
  ErrorTrap trap(console, state);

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
  RunState state;
  state.tablesLoaded = true;
  ErrorTrap trap(console, state);
  EXPECT_TRUE(trap.goesOnBelow({true}));
  EXPECT_FALSE(trap.goesOnBelow({false}));
  EXPECT_TRUE(console.items.empty());
  EXPECT_TRUE(trap.goesOnBelow({false, Failure::overflow}));
  EXPECT_EQ("UNEXPECTED ERROR\nERROR CODE 6 \n", console.transcript());
}

}  // namespace
}  // namespace qv
