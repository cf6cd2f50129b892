// Keys typed ahead past what the run uses stay with the shell that started it: qvedit reads no
// byte beyond the Enter of its last answer, nor beyond the key that "Hit any key" waits for,
// and gives the terminal back without dropping what is queued.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/pty_session.h"
#include "e2e/rom_dialogue.h"
#include "support/workspace.h"

namespace qv::test {
namespace {

constexpr const char* kShellPrompt = "qv>";

// bash with its line editor, as a user has it: the shell reads the command the run left.
std::vector<std::string> bashWithReadline() {
  return {
      "/usr/bin/env", std::string("PS1=") + kShellPrompt, "bash", "--norc", "--noprofile", "-i"};
}

int rowsShowing(const PtySession& s, const std::string& text) {
  int rows = 0;
  for (int row = 1; row <= PtySession::kRows; ++row) {
    rows += s.rowText(row).find(text) != std::string::npos ? 1 : 0;
  }
  return rows;
}

TEST(TypeAheadE2e, KeysPastTheRunReachTheShell) {
  struct {
    const char* what;
    std::string beforePrompt;  // typed once the mode menu shows, before anything else
    const char* awaited;       // shown before the rest is typed
    std::string rest;
  } kCases[] = {
      // The whole session pasted at once, and a command behind it: the map is drawn, the
      // run ends, and the shell runs the command.
      {"a pasted session", "r\r\r1\rn\rn\rn\rn\recho typed-$((6*7))\n", nullptr, ""},
      // An arrow key at "Hit any key" is taken whole: none of its bytes is typed at the shell.
      {"the key at Hit any key", "\x03", "Hit any key to return to system",
       "\x1b[Decho typed-$((6*7))\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Workspace ws;
    ws.writeFiles();
    PtySession s(ws.dir.path(), bashWithReadline());
    ASSERT_TRUE(s.waitUntil([&] { return s.rowText(s.cursor().row) == kShellPrompt; }, "bash"));
    s.sendLine(QVEDIT_BINARY);
    ASSERT_TRUE(s.waitForText(kModePrompt));
    s.send(c.beforePrompt);
    if (c.awaited != nullptr) {
      ASSERT_TRUE(s.waitForText(c.awaited));
      s.send(c.rest);
    }
    // The result of the expansion, not the echo of the command typed.
    ASSERT_TRUE(s.waitForText("typed-42"));
    ASSERT_TRUE(s.waitUntil([&] { return s.rowText(s.cursor().row) == kShellPrompt; }, "bash"));
    EXPECT_EQ(1, rowsShowing(s, "typed-42"));
    s.sendLine("exit");
    EXPECT_EQ(0, s.waitForExit());
  }
}

}  // namespace
}  // namespace qv::test
