// A run started with some of its standard descriptors closed (`qvedit >&-`): the files it
// opens must never land on descriptor 0, 1 or 2, where the console's output (written out at
// the tone waits of an edit) or its answers would go to them. Each run changes the time limit
// to 600 and nothing else.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fault/directory_snapshot.h"
#include "support/child_process.h"
#include "support/pipe_run.h"
#include "support/workspace.h"

namespace qv::test {
namespace {

struct ClosedCase {
  const char* what;
  std::vector<int> closed;
  const char* input;
  const char* changedFile;  // the file whose time limit becomes 600, if any
  int exitStatus;
};

TEST(ClosedStreams, NoFileOpenedByTheRunReceivesItsOutput) {
  const std::string dump = "ZUNK LEVEL DUMP!" + std::string(347, '\x07');
  const ClosedCase kCases[] = {
      {"output closed, level edited", {1}, "r\n\n1\ny\n600\nn\nn\nn\n", kDefaultRomName, 0},
      {"output closed, dump edited", {1}, "o\nold1.ono\ny\n600\nn\nn\nn\n", "old1.ono", 0},
      {"output and errors closed", {1, 2}, "r\n\n1\ny\n600\nn\nn\nn\n", kDefaultRomName, 0},
      {"errors closed", {2}, "r\n\n1\ny\n600\nn\nn\nn\n", kDefaultRomName, 0},
      // no input at all: the first prompt meets its end
      {"input closed", {0}, "", nullptr, 255},
      {"all three closed", {0, 1, 2}, "", nullptr, 255},
  };
  for (const ClosedCase& c : kCases) {
    SCOPED_TRACE(c.what);
    Workspace ws;
    ws.writeFiles();
    ws.dir.write("old1.ono", dump);
    auto expected = snapshotOf(ws.dir.path());
    if (c.changedFile != nullptr) {
      const std::size_t timeLimitAt =
          std::string(c.changedFile) == kDefaultRomName ? RomImage::offsetOf(1) : 16;
      expected[c.changedFile].replace(timeLimitAt, 2, "\x58\x02");
    }
    const std::vector<int> closed = c.closed;
    const PipeRunResult run = runPiped(ws.dir.path(), c.input, std::chrono::milliseconds{10000},
                                       {QVEDIT_BINARY}, kAsCaller, [closed] {
                                         for (const int fd : closed) {
                                           close(fd);
                                         }
                                       });
    EXPECT_EQ(c.exitStatus, run.exitStatus) << run.output;
    EXPECT_EQ(expected, snapshotOf(ws.dir.path()));
  }
}

}  // namespace
}  // namespace qv::test
