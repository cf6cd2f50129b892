// The start of a run on a real terminal: the banner, the mode menu and the ends that come
// before it.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "e2e/pty_session.h"
#include "e2e/rom_dialogue.h"
#include "support/workspace.h"

namespace qv::test {
namespace {

constexpr const char* kFrame = "+----+---------------------------------+";

// Runs of one colour, left to right, that together make a row.
struct ColourRun {
  int row;
  int column;
  const char* text;
  int colour;
};

constexpr ColourRun kBanner[] = {
    {1, 1, kFrame, kRed},
    {2, 1, "|Z", kRed},
    {2, 3, "/\\", kCyan},
    {2, 5, "U|  Quorvanestone Editor v0.04.01  |", kRed},
    {3, 1, "|", kRed},
    {3, 2, "<<>>", kCyan},
    {3, 6, "| Revision 37 - 23rd Febuary 2004 |", kRed},
    {4, 1, "|N", kRed},
    {4, 3, "\\/", kCyan},
    {4, 5, "K|                                 |", kRed},
    {5, 1, kFrame, kRed},
};

// What the shell showed before the run is scrolled into the scrollback, not erased: the rows
// of the screen, as many as the terminal reports, and the banner still at the top.
TEST(Banner, TheShellsScreenIsKeptInTheScrollback) {
  Workspace ws;
  ws.writeFiles();
  PtySession s(
      ws.dir.path(),
      {"/bin/sh", "-c", std::string("printf 'shell line %s\\n' 1 2 3; exec ") + QVEDIT_BINARY});
  ASSERT_TRUE(s.waitForText(kModePrompt));
  ASSERT_GE(s.scrollbackSize(), 3) << s.screenDump();
  EXPECT_EQ("shell line 1", s.scrollbackRow(1));
  EXPECT_EQ("shell line 2", s.scrollbackRow(2));
  EXPECT_EQ("shell line 3", s.scrollbackRow(3));
  // The whole screen went up: no row of the shell's is left on it.
  EXPECT_EQ(PtySession::kRows, s.scrollbackSize());
  EXPECT_TRUE(cellsShow(s, 1, 1, kFrame, kRed, kBlack));
}

TEST(Banner, FiveFramedLinesInRedWithTheCyanDiamond) {
  Workspace ws;
  ws.writeFiles();
  PtySession s(ws.dir.path());
  ASSERT_TRUE(s.waitForText(kModePrompt));
  for (const ColourRun& run : kBanner) {
    EXPECT_TRUE(cellsShow(s, run.row, run.column, run.text, run.colour, kBlack));
  }
  for (int row = 1; row <= 5; ++row) {
    EXPECT_EQ(40u, s.rowText(row).size()) << "row " << row;
  }
  // The frame's right edge is the last thing on each row; the black background runs on.
  EXPECT_EQ(kBlack, s.cell(2, 41).background);
}

TEST(ModeMenu, FirstRowLooksEmptyThenFileModeAndThePrompt) {
  Workspace ws;
  ws.writeFiles();
  PtySession s(ws.dir.path());
  ASSERT_TRUE(s.waitForText(kModePrompt));
  EXPECT_EQ("", s.rowText(6));
  EXPECT_TRUE(cellsShow(s, 7, 1, "-------", kLightGrey, kBlack));
  EXPECT_EQ("", s.rowText(8));
  // Black on black: it takes its row, and nobody can read it.
  EXPECT_TRUE(cellsShow(s, 9, 1, "Invalid answer. R, O, or C.", kBlack, kBlack));
  EXPECT_TRUE(cellsShow(s, 10, 1, "file mode?", kLightGrey, kBlack));
  EXPECT_EQ("file mode?", s.rowText(10));
  EXPECT_TRUE(cellsShow(s, 11, 1, kModePrompt, kLightGrey, kBlack));
  EXPECT_EQ(11, s.cursor().row);
  EXPECT_EQ(40, s.cursor().column);
  EXPECT_EQ("", s.rowText(12));
}

TEST(ModeMenu, AnUnknownAnswerShowsTheMessageVisiblyAndAsksAgain) {
  Workspace ws;
  ws.writeFiles();
  PtySession s(ws.dir.path());
  ASSERT_TRUE(s.waitForText(kModePrompt));
  s.sendLine("rom");
  ASSERT_TRUE(s.waitUntil(
      [&] {
        return s.rowText(14) == "[r]om, [o]pen indv, or [c]reate indv]?" && s.cursor().column == 40;
      },
      "the second prompt on row 14"));
  EXPECT_EQ(std::string(kModePrompt) + "rom", s.rowText(11));
  EXPECT_TRUE(cellsShow(s, 12, 1, "Invalid answer. R, O, or C.", kLightGrey, kBlack));
  EXPECT_TRUE(cellsShow(s, 13, 1, "file mode?", kLightGrey, kBlack));
  EXPECT_TRUE(cellsShow(s, 14, 1, kModePrompt, kLightGrey, kBlack));
  EXPECT_EQ(14, s.cursor().row);
}

TEST(DataFiles, AMissingOneEndsTheRunBelowTheBannerBeforeTheMenu) {
  for (const char* missing : {kObjectTableName, kLevelIndexName}) {
    SCOPED_TRACE(missing);
    Workspace ws;
    ws.writeFiles();
    std::filesystem::remove(ws.dir.path() / missing);
    PtySession s(ws.dir.path());
    EXPECT_EQ(1, s.waitForExit());
    EXPECT_TRUE(cellsShow(s, 5, 1, kFrame, kRed, kBlack));
    EXPECT_EQ("-------", s.rowText(7));
    EXPECT_TRUE(cellsShow(s, 9, 1, "PLEASE RUN QVPREP.EXE FIRST!", kLightGrey, kBlack));
    EXPECT_EQ("", s.rowText(10));
    EXPECT_EQ(std::string::npos, s.rawOutput().find("file mode?"));
    EXPECT_EQ(std::string::npos, s.rawOutput().find("UNEXPECTED ERROR"));
    EXPECT_EQ("", termiosDifferences(s.termiosBefore(), s.termiosNow()));
  }
}

}  // namespace
}  // namespace qv::test
