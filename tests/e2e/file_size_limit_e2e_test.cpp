// A file size limit (`ulimit -f`) met by an edit in a terminal: the write fails and is
// reported, the run goes on to its end, and the terminal is given back as it was.
#include <gtest/gtest.h>

#include <string>

#include "e2e/pty_session.h"
#include "e2e/rom_dialogue.h"
#include "support/workspace.h"

namespace qv::test {
namespace {

TEST(FileSizeLimitE2e, AWritePastTheLimitIsReportedAndTheTerminalGivenBack) {
  // Level 1's time limit: the low byte at offset 511, inside the limit of one 512-byte block,
  // the high byte on it.
  Workspace ws;
  ws.levelOffsets[0] = "511";
  ws.writeFiles();
  PtySession s(ws.dir.path(), {"/bin/sh", "-c", "ulimit -f 1 && exec \"$0\"", QVEDIT_BINARY});
  openRomLevel(s, "1");
  s.sendLine("y");
  ASSERT_TRUE(s.waitForText("time? "));
  s.sendLine("600");
  ASSERT_TRUE(s.waitForText("ERROR CODE 61"));
  ASSERT_TRUE(s.waitForText("failed - inserted"));
  ASSERT_TRUE(s.waitForText("change crystal requirement? "));
  s.sendLine("n");
  ASSERT_TRUE(s.waitForText("change x start pos? "));
  s.sendLine("n");
  ASSERT_TRUE(s.waitForText("change y start pos? "));
  s.sendLine("n");
  EXPECT_EQ(1, s.waitForExit());
  EXPECT_EQ("", termiosDifferences(s.termiosBefore(), s.termiosNow()));
  // The low byte that went in was put back: the time limit is the old one.
  EXPECT_EQ(ws.rom.bytes(), ws.dir.read(kDefaultRomName));
}

}  // namespace
}  // namespace qv::test
