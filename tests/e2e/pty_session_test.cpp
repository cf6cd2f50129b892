// The harness proven on a program of known output, so that a failing qvedit test points at
// qvedit and not at the harness.
#include "e2e/pty_session.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <signal.h>

#include "support/temp_dir.h"

namespace qv::test {
namespace {

using std::chrono::milliseconds;

// Puts the probe's path in front of the arguments, since the session takes the program as the
// command's first element: probe({"lines", "30"}) runs the probe with "lines" and "30".
std::vector<std::string> probe(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), QVEDIT_PTY_PROBE);
  return arguments;
}

TEST(PtySession, ShowsSgrColoursAsPcColours) {
  TempDir dir;
  PtySession session(dir.path(), probe({"palette"}));
  ASSERT_EQ(0, session.waitForExit());
  // Foregrounds 30..37 then 90..97 in columns 1..16, backgrounds 40..47 in columns 17..24.
  const int kPcOfSgrColumn[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  // SGR counts red as 1 and blue as 4, PC colours the other way round, so the table swaps those
  // two bits. For i = 1, SGR 31 in column 2 gives 4, SGR 91 in column 10 gives 8 + 4 = 12, and SGR
  // 41 in column 18 gives background 4.
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(kPcOfSgrColumn[i], session.cell(1, 1 + i).foreground) << "SGR " << 30 + i;
    EXPECT_EQ(8 + kPcOfSgrColumn[i], session.cell(1, 9 + i).foreground) << "SGR " << 90 + i;
    EXPECT_EQ(kPcOfSgrColumn[i], session.cell(1, 17 + i).background) << "SGR " << 40 + i;
  }
  // Column 1 was given a foreground only, and column 25 lies just past the last painted cell.
  EXPECT_EQ(kDefaultColour, session.cell(1, 1).background);
  EXPECT_EQ(kDefaultColour, session.cell(1, 25).foreground);
}

TEST(PtySession, ReadsCellsTypesAnswersAndSeesTheEnd) {
  TempDir dir;
  PtySession session(dir.path(), probe({"colours"}));
  // The prompt is the last thing written before the probe waits, so once it shows, row 1 is
  // complete and can be checked.
  ASSERT_TRUE(session.waitForText("name? "));
  EXPECT_EQ("REDCYANBRIGHTBLINK plain \u263a", session.rowText(1));

  // Each word is checked at its first letter: RED starts in column 1, CYAN in 4, BRIGHT in 8,
  // BLINK in 14 and plain in 20.
  const ScreenCell red = session.cell(1, 1);
  EXPECT_EQ(U"R", red.chars);
  EXPECT_EQ(4, red.foreground);
  EXPECT_EQ(0, red.background);
  EXPECT_FALSE(red.blink);
  const ScreenCell cyan = session.cell(1, 4);
  EXPECT_EQ(3, cyan.foreground);
  EXPECT_EQ(1, cyan.background);
  const ScreenCell bright = session.cell(1, 8);
  EXPECT_EQ(12, bright.foreground);
  EXPECT_EQ(7, bright.background);
  const ScreenCell blink = session.cell(1, 14);
  EXPECT_EQ(6, blink.foreground);
  EXPECT_TRUE(blink.blink);
  EXPECT_EQ(kDefaultColour, session.cell(1, 20).foreground);
  EXPECT_EQ(U"\u263a", session.cell(1, 26).chars);
  // The smiley takes a single column, and the blank cell after it reads as a space, not as an
  // empty string.
  EXPECT_EQ(U" ", session.cell(1, 27).chars);
  EXPECT_TRUE(cellsShow(session, 1, 1, "RED", 4, 0));
  EXPECT_TRUE(cellsShow(session, 1, 19, " plain \u263a", kDefaultColour, kDefaultColour));
  // The helper must also reject: first a wrong background, then a wrong third letter. Otherwise
  // its successes elsewhere would prove nothing.
  EXPECT_FALSE(cellsShow(session, 1, 1, "RED", 4, 1));
  EXPECT_FALSE(cellsShow(session, 1, 1, "REX", 4, 0));

  // "name? " fills columns 1 to 6 of row 2, which leaves the cursor in column 7.
  EXPECT_EQ(2, session.cursor().row);
  EXPECT_EQ(7, session.cursor().column);
  EXPECT_FALSE(session.cursor().visible);

  session.sendLine("Ada");
  EXPECT_EQ(3, session.waitForExit());
  EXPECT_EQ("name? Ada", session.rowText(2));
  EXPECT_EQ("hello Ada", session.rowText(3));
  EXPECT_EQ(1, session.bellCount());
  EXPECT_NE(std::string::npos, session.rawOutput().find("\x1b[31;40mRED"));
  EXPECT_EQ(kDefaultColour, session.pen().foreground);
}

TEST(PtySession, RunsInTheWorkingDirectoryWithAnXtermType) {
  TempDir dir;
  PtySession session(dir.path(), probe({"pwd"}));
  ASSERT_EQ(0, session.waitForExit());
  // A long path (a deep build tree, a long TMPDIR) wraps onto the rows below: read across
  // them up to the row of TERM.
  std::string shown;
  // Declared outside the loop because the row where it stops is checked below. If no row starts
  // with "TERM=", it stops at the last row and that check fails.
  int row = 1;
  for (; row < PtySession::kRows && session.rowText(row).rfind("TERM=", 0) != 0; ++row) {
    shown += session.rowText(row);
  }
  // Symlinks in the temporary directory's path are resolved before comparing.
  EXPECT_EQ(std::filesystem::canonical(dir.path()).string(), shown);
  EXPECT_EQ("TERM=xterm-256color", session.rowText(row));
}

TEST(PtySession, KeepsRowsThatScrolledAway) {
  TempDir dir;
  PtySession session(dir.path(), probe({"lines", "30"}));
  ASSERT_EQ(0, session.waitForExit());
  // 30 lines and the cursor's empty row on 25 rows: lines 1..6 scrolled off the top.
  ASSERT_EQ(6, session.scrollbackSize());
  EXPECT_EQ("line 1", session.scrollbackRow(1));
  EXPECT_EQ("line 6", session.scrollbackRow(6));
  EXPECT_EQ(U"l", session.scrollbackCell(6, 1).chars);
  EXPECT_EQ("line 7", session.rowText(1));
  EXPECT_EQ("line 30", session.rowText(24));
  EXPECT_EQ("", session.rowText(25));
}

TEST(PtySession, ComparesThePtySettingsBeforeAndAfter) {
  TempDir dir;
  {
    PtySession session(dir.path(), probe({"raw", "restore"}));
    // The settings may be read only after this prompt; earlier, the probe might not have switched
    // to raw mode yet.
    ASSERT_TRUE(session.waitForText("key? "));
    // While the program waits in raw mode the settings show it.
    EXPECT_NE("", termiosDifferences(session.termiosBefore(), session.termiosNow()));
    EXPECT_EQ(0u, session.termiosNow().c_lflag & ICANON);
    session.send("\x03");  // raw mode: Ctrl-C is a key, not a signal
    ASSERT_EQ(0, session.waitForExit());
    // The program has ended by now, so this looks at output already read. Code 3 is the byte of
    // Ctrl-C.
    EXPECT_TRUE(session.waitForText("code 3"));
    EXPECT_EQ("", termiosDifferences(session.termiosBefore(), session.termiosNow()));
  }
  {
    PtySession session(dir.path(), probe({"raw", "leave"}));
    ASSERT_TRUE(session.waitForText("key? "));
    session.send("x");
    ASSERT_EQ(0, session.waitForExit());
    // The probe leaves raw mode on this time, so the comparison must name the flags it turned off.
    const std::string changes = termiosDifferences(session.termiosBefore(), session.termiosNow());
    EXPECT_NE(std::string::npos, changes.find("ICANON off")) << changes;
    EXPECT_NE(std::string::npos, changes.find("ECHO off")) << changes;
  }
}

TEST(PtySession, ReportsTheSignalThatEndedTheProgram) {
  TempDir dir;
  PtySession session(dir.path(), probe({"hang"}));
  // Waiting for the text makes sure the probe is running before the signal goes out.
  ASSERT_TRUE(session.waitForText("hanging"));
  session.sendSignal(SIGTERM);
  EXPECT_EQ(128 + SIGTERM, session.waitForExit());
}

TEST(PtySession, HangingUpSendsSigHup) {
  TempDir dir;
  PtySession session(dir.path(), probe({"hang"}));
  ASSERT_TRUE(session.waitForText("hanging"));
  // No signal is sent by the test itself here; it comes from closing the terminal. The exit status
  // can still be collected afterwards.
  session.hangUp();
  EXPECT_EQ(128 + SIGHUP, session.waitForExit());
}

TEST(PtySession, ATimeoutFailsTheTestWithTheScreenAndKillsTheProgram) {
  TempDir dir;
  PtySession session(dir.path(), probe({"hang"}));
  ASSERT_TRUE(session.waitForText("hanging"));
  // The macro wants exactly one failure containing the given text. The inner EXPECT_FALSE holds,
  // so that failure is the wait's own, and the text is row 1 of the dumped screen.
  EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(session.waitForText("never", milliseconds{100})),
                          " 1 |hanging ");
  // Starts at 0 so that the -1 checked below can only come from the wait.
  int status = 0;
  EXPECT_NONFATAL_FAILURE(status = session.waitForExit(milliseconds{100}), "was killed");
  EXPECT_EQ(-1, status);
  EXPECT_TRUE(session.hasEnded());
}

TEST(PtySession, AProgramThatEndsWithoutTheTextFailsAtOnce) {
  TempDir dir;
  PtySession session(dir.path(), probe({"lines", "2"}));
  // The message tells the two outcomes apart: it must report the program's end, not a timeout, so
  // the wait need not use up its 60 seconds.
  EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(session.waitForText("line 3", milliseconds{60000})),
                          "ended (status 0) without showing \"line 3\"");
}

}  // namespace
}  // namespace qv::test
