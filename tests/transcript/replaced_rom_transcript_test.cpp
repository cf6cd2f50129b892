// Runs fed step by step, with another program at work on the ROM image while qvedit waits at
// a prompt: replacing the file under its name, or holding its lock. The transcript is written
// out before every read that waits, so each prompt can be awaited.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/piped_session.h"
#include "support/workspace.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// Level 1's time limit in the standard ROM image is 301.
constexpr const char* kUpToTheTimeQuestion = "r\n\n1\n";
constexpr const char* kTimeQuestion = "change time? ";

// `cp quorvane.nes new && mv new quorvane.nes` while qvedit waits: its edit would go to the
// file that no longer has a name.
TEST(ReplacedRomTranscript, AnEditOfAReplacedRomImageFailsAndLeavesTheNewFileAsItWas) {
  Workspace ws;
  ws.writeFiles();
  PipedSession session(ws.dir.path());
  session.send(kUpToTheTimeQuestion);
  ASSERT_TRUE(session.waitForEnding(kTimeQuestion));
  ws.dir.write("new", ws.rom.bytes());
  fs::rename(ws.dir.path() / "new", ws.dir.path() / kDefaultRomName);
  session.send("y\n600\ny\n9\nn\nn\n");
  EXPECT_EQ(1, session.finish());
  const std::string report = "UNEXPECTED ERROR\nERROR CODE 75 \n";
  EXPECT_NE(std::string::npos, session.output().find("change time? y\ntime? 600\n" + report +
                                                     "failed - inserted 301 \n"))
      << session.output();
  EXPECT_NE(std::string::npos,
            session.output().find("new requirement? 9\n" + report + "failed - inserted 1 \n"))
      << session.output();
  EXPECT_EQ(std::string::npos, session.output().find("success!")) << session.output();
  EXPECT_EQ(ws.rom.bytes(), ws.dir.read(kDefaultRomName));
}

// Another program (here the test) holds the ROM image's lock for the whole edit: qvedit waits
// about a second for it, then gives up with 70 and writes nothing.
TEST(ReplacedRomTranscript, AnEditOfARomImageAnotherProgramHoldsFailsWith70) {
  Workspace ws;
  ws.writeFiles();
  const int holder = open(ws.dir.file(kDefaultRomName).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(0, flock(holder, LOCK_EX));
  PipedSession session(ws.dir.path());
  session.send(kUpToTheTimeQuestion);
  ASSERT_TRUE(session.waitForEnding(kTimeQuestion));
  session.send("y\n600\nn\nn\nn\n");
  EXPECT_EQ(1, session.finish());
  close(holder);
  EXPECT_NE(std::string::npos, session.output().find("time? 600\nUNEXPECTED ERROR\nERROR CODE 70 \n"
                                                     "failed - inserted 301 \n"))
      << session.output();
  EXPECT_EQ(ws.rom.bytes(), ws.dir.read(kDefaultRomName));
}

// A run killed while it waits for an answer leaves its transcript up to that prompt.
TEST(ReplacedRomTranscript, ARunKilledAtAPromptHasWrittenItsTranscript) {
  Workspace ws;
  ws.writeFiles();
  PipedSession session(ws.dir.path());
  session.send(std::string(kUpToTheTimeQuestion) + "y\n");
  ASSERT_TRUE(session.waitForEnding("time? "));
  kill(session.pid(), SIGKILL);
  EXPECT_EQ(128 + SIGKILL, session.finish());
  EXPECT_NE(std::string::npos, session.output().find(" time limit 301 \n")) << session.output();
  EXPECT_EQ(ws.rom.bytes(), ws.dir.read(kDefaultRomName));
}

}  // namespace
}  // namespace qv::test
