// The pipe runner proven on standard tools, so that a failing transcript test points at qvedit.
#include "support/pipe_run.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace qv::test {
namespace {

using std::chrono::milliseconds;

// Each test runs one small system program through runPiped in a fresh directory and checks the
// parts of the result it affects: output, errors or exit status. The length 7 is spelled out
// because the bytes include a NUL, which would otherwise end the string.
TEST(PipeRun, FeedsTheInputAndTakesTheOutputByteForByte) {
  TempDir dir;
  const std::string bytes("a\r\nb\0c\xff", 7);
  const PipeRunResult run = runPiped(dir.path(), bytes, milliseconds{5000}, {"/bin/cat"});
  EXPECT_EQ(bytes, run.output);
  EXPECT_EQ(0, run.exitStatus);
}

TEST(PipeRun, RunsInTheWorkingDirectoryAndReportsStatusAndErrors) {
  TempDir dir;
  const PipeRunResult run =
      runPiped(dir.path(), "", milliseconds{5000}, {"/bin/sh", "-c", "pwd; echo oops >&2; exit 7"});
  EXPECT_EQ(std::filesystem::canonical(dir.path()).string() + "\n", run.output);
  EXPECT_EQ("oops\n", run.errors);
  EXPECT_EQ(7, run.exitStatus);
}

TEST(PipeRun, SurvivesAProgramThatLeavesItsInputUnread) {
  TempDir dir;
  // One mebibyte exceeds a pipe's usual capacity, so writing cannot finish before the program
  // exits.
  const std::string aLot(1 << 20, 'y');
  const PipeRunResult run = runPiped(dir.path(), aLot, milliseconds{5000}, {"/bin/true"});
  EXPECT_EQ(0, run.exitStatus);
}

TEST(PipeRun, ReportsTheSignalThatEndedTheProgram) {
  TempDir dir;
  const PipeRunResult run =
      runPiped(dir.path(), "", milliseconds{5000}, {"/bin/sh", "-c", "kill -TERM $$"});
  // A signal is reported as 128 plus its number: SIGTERM is 15, giving 143.
  EXPECT_EQ(128 + 15, run.exitStatus);
}

TEST(PipeRun, KillsAProgramThatHangsAndFailsTheTest) {
  TempDir dir;
  // Starts at 0 so that the -1 below must come from the run.
  PipeRunResult run{{}, {}, 0};
  EXPECT_NONFATAL_FAILURE(run = runPiped(dir.path(), "", milliseconds{100}, {"/bin/sleep", "30"}),
                          "was killed");
  EXPECT_EQ(-1, run.exitStatus);
}

}  // namespace
}  // namespace qv::test
