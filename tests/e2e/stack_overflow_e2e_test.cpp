// A stack overflow leaves no stack for the crash handler but its own: the terminal is given
// back all the same, and the process ends by the fault.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "e2e/pty_session.h"
#include "support/sanitized.h"
#include "support/temp_dir.h"
#include "support/workspace.h"

namespace qv::test {
namespace {

// The command under a stack limit of so many KiB, as `ulimit -s` sets it.
std::vector<std::string> withStackOf(int kibibytes, const std::string& program) {
  return {"/bin/sh", "-c", "ulimit -s " + std::to_string(kibibytes) + " && exec \"$0\"", program};
}

TEST(StackOverflow, TheTerminalIsGivenBackAfterTheStackRanOut) {
  TempDir dir;
  PtySession s(dir.path(), withStackOf(256, QVEDIT_STACK_OVERFLOW_PROBE));
  ASSERT_TRUE(s.waitForText("deep? "));
  ASSERT_NE("", termiosDifferences(s.termiosBefore(), s.termiosNow())) << "not in raw mode";
  s.send("x");
  const int status = s.waitForExit();
  // A sanitizer's handler, which runs after the terminal's, reports the overflow and exits.
  if (kSanitized) {
    EXPECT_NE(0, status);
  } else {
    EXPECT_EQ(128 + SIGSEGV, status);
  }
  expectTerminalGivenBack(s);
}

// qvedit itself on stacks so small that it runs out at its start, while drawing, or not at
// all: wherever the fault comes, the terminal is as it was.
TEST(StackOverflow, QveditOnATinyStackGivesTheTerminalBackWhereverItRunsOut) {
  if (kSanitized) {
    GTEST_SKIP() << "a sanitizer's runtime needs more stack than these limits give";
  }
  Workspace ws;
  ws.writeFiles();
  for (int kibibytes = 16; kibibytes <= 32; ++kibibytes) {
    SCOPED_TRACE("ulimit -s " + std::to_string(kibibytes));
    PtySession s(ws.dir.path(), withStackOf(kibibytes, QVEDIT_BINARY));
    ASSERT_TRUE(s.waitUntil([&] { return s.hasEnded() || s.rowText(11).starts_with("[r]om"); },
                            "the end or the menu"));
    if (s.hasEnded()) {
      EXPECT_EQ(128 + SIGSEGV, s.waitForExit());
      expectTerminalGivenBack(s);
    }
  }
}

}  // namespace
}  // namespace qv::test
