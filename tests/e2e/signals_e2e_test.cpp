// SIGINT, SIGTERM and SIGHUP at a prompt and while the run waits for a tone to end, in a
// terminal: each time the terminal's settings and attributes are given back, and the exit
// status says how the run ended.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "console/console.h"
#include "e2e/pty_session.h"
#include "support/workspace.h"

namespace qv::test {
namespace {

bool screenShows(const PtySession& s, const std::string& text) {
  for (int row = 1; row <= 25; ++row) {
    if (s.rowText(row).find(text) != std::string::npos) {
      return true;
    }
  }
  return false;
}

// Starts a run and brings it to the moment: the prompt for the level number, or just after
// "success!" of a time limit, while the second of the two success tones waits for the first.
void bringTo(PtySession& s, bool waitingForTone) {
  ASSERT_TRUE(s.waitForText("indv]? "));
  s.sendLine("r");
  ASSERT_TRUE(s.waitForText("filename? "));
  s.sendLine("");
  ASSERT_TRUE(s.waitForText("level number?? "));
  if (!waitingForTone) {
    s.send("1");
    ASSERT_TRUE(s.waitForText("level number?? 1"));
    return;
  }
  s.sendLine("1");
  ASSERT_TRUE(s.waitForText("change time? "));
  s.sendLine("y");
  ASSERT_TRUE(s.waitForText("time? "));
  s.sendLine("300");
  ASSERT_TRUE(s.waitForText("success!"));
}

struct SignalCase {
  int signal;
  bool waitingForTone;
  int exitStatus;
};

TEST(SignalsE2e, TermAndHupEndTheRunByTheSignalAfterGivingTheTerminalBack) {
  const SignalCase kCases[] = {
      {SIGTERM, false, 128 + SIGTERM},
      {SIGTERM, true, 128 + SIGTERM},
      {SIGHUP, false, 128 + SIGHUP},
      {SIGHUP, true, 128 + SIGHUP},
  };
  for (const SignalCase& c : kCases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) +
                 (c.waitingForTone ? " at a tone" : " at a prompt"));
    Workspace ws;
    ws.writeFiles();
    PtySession s(ws.dir.path());
    bringTo(s, c.waitingForTone);
    s.sendSignal(c.signal);
    EXPECT_EQ(c.exitStatus, s.waitForExit());
    expectTerminalGivenBack(s);
    // The tone's wait was cut short: the run did not go on to the next question.
    EXPECT_FALSE(screenShows(s, "change crystal requirement"));
  }
}

// A SIGINT at a prompt is the break: "*Break*" behind the typed text, a key, exit status 0.
TEST(SignalsE2e, IntAtAPromptIsTheBreak) {
  Workspace ws;
  ws.writeFiles();
  PtySession s(ws.dir.path());
  bringTo(s, false);
  s.sendSignal(SIGINT);
  ASSERT_TRUE(s.waitForText("level number?? 1*Break*"));
  ASSERT_TRUE(s.waitForText("Hit any key to return to system"));
  s.send("k");
  EXPECT_EQ(130, s.waitForExit());
  expectTerminalGivenBack(s);
}

TEST(SignalsE2e, IntWhileATonePlaysEndsTheRunAndGivesTheTerminalBack) {
  Workspace ws;
  ws.writeFiles();
  PtySession s(ws.dir.path());
  bringTo(s, true);
  s.sendSignal(SIGINT);
  const int status = s.waitForExit();
  EXPECT_EQ(128 + SIGINT, status) << s.screenDump();
  expectTerminalGivenBack(s);
}

}  // namespace
}  // namespace qv::test
