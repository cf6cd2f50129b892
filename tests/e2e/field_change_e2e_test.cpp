// After a change the lock and the held signals are given back at once: a second run can lock
// the ROM image while the first still waits at its next question, and a break there ends the
// run as at any prompt.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

#include "e2e/pty_session.h"
#include "e2e/rom_dialogue.h"
#include "support/workspace.h"

namespace qv::test {
namespace {

TEST(FieldChangeE2e, AfterAChangeAnotherRunMayLockTheFileAndABreakStillEndsTheRun) {
  Workspace ws;
  ws.writeFiles();
  PtySession s(ws.dir.path());
  openRomLevel(s, "1");
  s.sendLine("y");
  ASSERT_TRUE(s.waitForText("time? "));
  s.sendLine("600");
  ASSERT_TRUE(s.waitForText("success!"));
  ASSERT_TRUE(s.waitForText("change crystal requirement? "));

  // Another run's change takes the lock at once (this process stands in for it).
  const int second = open(ws.dir.file(kDefaultRomName).c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(second, 0);
  EXPECT_EQ(0, flock(second, LOCK_EX | LOCK_NB));
  close(second);

  // What Ctrl-C sends on a terminal that takes signals.
  s.sendSignal(SIGINT);
  ASSERT_TRUE(s.waitForText("change crystal requirement? *Break*"));
  ASSERT_TRUE(s.waitForText("Hit any key to return to system"));
  s.send("k");
  EXPECT_EQ(130, s.waitForExit());
  expectTerminalGivenBack(s);
  ws.rom.setHeader(1, {0x58, 0x02, 1, 1, 1});
  EXPECT_EQ(ws.rom.bytes(), ws.dir.read(kDefaultRomName));
}

}  // namespace
}  // namespace qv::test
