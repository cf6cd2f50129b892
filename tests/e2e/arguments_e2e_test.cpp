// On a terminal, an argument is answered before the screen is touched: no escape sequence, no
// change to the terminal's settings.
#include <gtest/gtest.h>

#include "e2e/pty_session.h"
#include "support/temp_dir.h"

namespace qv::test {
namespace {

TEST(ArgumentsE2e, VersionAndAnUnknownArgumentLeaveTheScreenAndTheTerminalAlone) {
  struct Case {
    const char* argument;
    int status;
    const char* firstRow;
  };
  for (const Case& c : {Case{"--version", 0, "qvedit "}, Case{"--bogus", 2, "qvedit: unknown"}}) {
    TempDir dir;
    PtySession s(dir.path(), {QVEDIT_BINARY, c.argument});
    EXPECT_EQ(c.status, s.waitForExit()) << c.argument;
    EXPECT_EQ(0u, s.rowText(1).find(c.firstRow)) << c.argument << s.screenDump();
    EXPECT_EQ(std::string::npos, s.rawOutput().find('\x1b')) << c.argument;
    EXPECT_EQ("", termiosDifferences(s.termiosBefore(), s.termiosNow())) << c.argument;
  }
}

}  // namespace
}  // namespace qv::test
