// The start of a run with its input and output on pipes: the plain transcript.
#include <gtest/gtest.h>

#include "support/pipe_run.h"
#include "support/workspace.h"

namespace qv::test {
namespace {

constexpr const char* kBanner =
    "+----+---------------------------------+\n"
    "|Z/\\U|  Quorvanestone Editor v0.04.01  |\n"
    "|<<>>| Revision 37 - 23rd Febuary 2004 |\n"
    "|N\\/K|                                 |\n"
    "+----+---------------------------------+\n"
    "\n"
    "-------\n"
    "\n";

constexpr const char* kFirstMenu =
    // The first "Invalid answer. R, O, or C." is black on black: blanks, as a person sees it.
    "                           \n"
    "file mode?\n";

TEST(RunStartTranscript, BannerMenuAWrongAnswerAndTheEndOfInput) {
  Workspace ws;
  ws.writeFiles();
  const PipeRunResult run = runPiped(ws.dir.path(), "x\r\n");
  const std::string expectedStart = std::string(kBanner) + kFirstMenu +
                                    "[r]om, [o]pen indv, or [c]reate indv]? x\n"
                                    "Invalid answer. R, O, or C.\n"
                                    "file mode?\n"
                                    "[r]om, [o]pen indv, or [c]reate indv]? \n"
                                    "Input past end of file";
  EXPECT_EQ(expectedStart, run.output.substr(0, expectedStart.size()));
  ASSERT_FALSE(run.output.empty());
  EXPECT_EQ('\n', run.output.back());
  EXPECT_EQ(std::string::npos, run.output.find('\x1b'));
  EXPECT_EQ(255, run.exitStatus);
}

TEST(RunStartTranscript, AMissingDataFileEndsTheRunBeforeTheMenu) {
  Workspace ws;
  ws.writeFiles();
  std::filesystem::remove(ws.dir.path() / kLevelIndexName);
  const PipeRunResult run = runPiped(ws.dir.path(), "");
  EXPECT_EQ(std::string(kBanner) + "PLEASE RUN QVPREP.EXE FIRST!\n", run.output);
  EXPECT_EQ(1, run.exitStatus);
}

}  // namespace
}  // namespace qv::test
