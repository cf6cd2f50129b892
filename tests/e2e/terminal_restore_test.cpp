// However the run ends, the user's terminal is given back as it was.
#include <gtest/gtest.h>
#include <signal.h>

#include "console/console.h"
#include "e2e/pty_session.h"
#include "e2e/rom_dialogue.h"
#include "support/workspace.h"

namespace qv::test {
namespace {

TEST(Break, CtrlCAtTheMenuEndsTheRunAfterAKeyAndRestoresTheTerminal) {
  Workspace ws;
  ws.writeFiles();
  PtySession s(ws.dir.path());
  ASSERT_TRUE(s.waitForText(kModePrompt));
  s.send("ab\x03");
  ASSERT_TRUE(s.waitForText("Hit any key to return to system"));
  EXPECT_EQ(std::string(kModePrompt) + "ab*Break*", s.rowText(11));
  EXPECT_EQ("Hit any key to return to system", s.rowText(12));
  s.send("q");
  EXPECT_EQ(130, s.waitForExit());
  expectTerminalGivenBack(s);
  // The screen keeps what the run showed: no alternate screen was ever used.
  EXPECT_EQ("file mode?", s.rowText(10));
  EXPECT_EQ(std::string::npos, s.rawOutput().find("\x1b[?1049h"));
  EXPECT_EQ(std::string::npos, s.rawOutput().find("\x1b[?47h"));
}

TEST(Signals, SigTermAtThePromptRestoresTheTerminalThenEndsTheRunByTheSignal) {
  Workspace ws;
  ws.writeFiles();
  PtySession s(ws.dir.path());
  ASSERT_TRUE(s.waitForText(kModePrompt));
  s.send("ab");
  ASSERT_TRUE(s.waitForText("indv]? ab"));
  s.sendSignal(SIGTERM);
  EXPECT_EQ(128 + SIGTERM, s.waitForExit());
  expectTerminalGivenBack(s);
  EXPECT_EQ("file mode?", s.rowText(10));
}

TEST(Signals, AHangUpAtThePromptEndsTheRun) {
  Workspace ws;
  ws.writeFiles();
  PtySession s(ws.dir.path());
  ASSERT_TRUE(s.waitForText(kModePrompt));
  s.hangUp();
  // By SIGHUP's default action after the restore, or at the prompt that met the end of input.
  const int status = s.waitForExit();
  EXPECT_TRUE(status == 128 + SIGHUP || status == 255) << status;
}

}  // namespace
}  // namespace qv::test
