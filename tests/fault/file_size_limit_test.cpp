// A file size limit (`ulimit -f`) that a write runs into: the write fails and is reported with
// 61, the run goes on to its end, and no value is claimed that the file does not hold.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <string>

#include "fault/directory_snapshot.h"
#include "support/child_process.h"
#include "support/pipe_run.h"
#include "support/workspace.h"

namespace qv::test {
namespace {

PipeRunResult runLimited(const Workspace& ws, const std::string& input, rlim_t limitBytes) {
  return runPiped(ws.dir.path(), input, std::chrono::milliseconds{10000}, {QVEDIT_BINARY},
                  kAsCaller, [limitBytes] {
                    const rlimit limit{limitBytes, limitBytes};
                    setrlimit(RLIMIT_FSIZE, &limit);
                  });
}

TEST(FileSizeLimit, AnEditThatRunsIntoItIsReportedAndTheRunGoesOn) {
  // Level 1's record starts at offset 511: the time limit's low byte lies inside the limit of
  // 512 bytes, its high byte on it, the crystal requirement behind it.
  Workspace ws;
  ws.levelOffsets[0] = "511";
  ws.writeFiles();
  const std::string& rom = ws.rom.bytes();
  const int oldTime =
      static_cast<std::uint8_t>(rom[512]) * 256 + static_cast<std::uint8_t>(rom[511]);
  const int crystals = static_cast<std::uint8_t>(rom[513]);
  const PipeRunResult run = runLimited(ws, "r\n\n1\ny\n600\ny\n9\nn\nn\n", 512);
  EXPECT_EQ(1, run.exitStatus);
  const std::string report = "UNEXPECTED ERROR\nERROR CODE 61 \n";
  // The low byte went in, the high one was refused: the low byte is put back, so the time
  // limit is the old one, reported once, never a value nobody typed.
  EXPECT_NE(std::string::npos, run.output.find("time? 600\n" + report + "failed - inserted " +
                                               std::to_string(oldTime) + " \n"))
      << run.output;
  EXPECT_NE(std::string::npos,
            run.output.find("new requirement? 9\n" + report + "failed - inserted " +
                            std::to_string(crystals) + " \n"))
      << run.output;
  EXPECT_EQ(std::string::npos, run.output.find("success!")) << run.output;
  // The map was drawn to its end.
  EXPECT_NE(std::string::npos, run.output.find("change y start pos? n\n")) << run.output;
  EXPECT_EQ(rom, ws.dir.read(kDefaultRomName));
}

// The dump's copy fails part-way, behind byte 100: a new dump is not created, an old one is
// kept whole.
TEST(FileSizeLimit, AnExportThatRunsIntoItLeavesTheDirectoryAsItWas) {
  for (const bool dumpExists : {false, true}) {
    SCOPED_TRACE(dumpExists ? "over an old dump" : "a new dump");
    Workspace ws;
    ws.writeFiles();
    if (dumpExists) {
      ws.dir.write("castle5.ono", "ZUNK LEVEL DUMP!" + std::string(347, '\x42'));
    }
    const auto before = snapshotOf(ws.dir.path());
    const PipeRunResult run = runLimited(ws, "c\nquorvane.nes\ncastle\n5\n", 100);
    EXPECT_EQ(1, run.exitStatus);
    const std::string end = "level number?? 5\nUNEXPECTED ERROR\nERROR CODE 61 \n";
    ASSERT_GE(run.output.size(), end.size()) << run.output;
    EXPECT_EQ(end, run.output.substr(run.output.size() - end.size()));
    EXPECT_EQ(before, snapshotOf(ws.dir.path()));
  }
}

}  // namespace
}  // namespace qv::test
