// The promise at the edges of a change: a file holds its old value or the new one, the old
// dump stays unless the new one is in place, and nothing is changed once the output has failed,
// another run holds the file, or memory has run out. The faults are real: a closed pipe, a
// second process holding the lock, a directory that may be written but not read, a limit on
// descriptors and on memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "fault/directory_snapshot.h"
#include "support/child_process.h"
#include "support/count_of.h"
#include "support/pipe_run.h"
#include "support/piped_session.h"
#include "support/sanitized.h"
#include "support/workspace.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

const std::string kOldDump = "ZUNK LEVEL DUMP!" + std::string(347, '\x42');

// The reader goes away while qvedit waits for the new time limit; the answer that asks for
// the change comes after. The echo of that answer cannot be written, so the run ends before
// the change: by SIGPIPE and nothing more, as any filter ends, or where SIGPIPE is ignored
// with the message and 255.
TEST(ClosedPipe, ARunWhoseReaderHasGoneEndsBeforeTheChange) {
  const struct {
    const char* what;
    std::vector<std::string> command;
    int exitStatus;
    const char* message;
  } kCases[] = {
      {"SIGPIPE at its default", {QVEDIT_BINARY}, 128 + SIGPIPE, ""},
      {"SIGPIPE ignored",
       {"/bin/sh", "-c", "trap '' PIPE; exec \"$0\"", QVEDIT_BINARY},
       255,
       "qvedit: cannot write output: Broken pipe\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Workspace ws;
    ws.writeFiles();
    const auto before = snapshotOf(ws.dir.path());
    PipedSession session(ws.dir.path(), c.command);
    session.send("r\n\n2\ny\n");
    ASSERT_TRUE(session.waitForEnding("time? "));
    session.closeOutput();
    session.send("999\ny\n9\nn\nn\n");
    EXPECT_EQ(c.exitStatus, session.finish());
    EXPECT_EQ(c.message, session.errorOutput());
    EXPECT_EQ(before, snapshotOf(ws.dir.path()));
  }
}

// Another process holds a lock on the ROM image for the whole run. An export reads beside a
// reader, but waits for a writer and then gives up (70) with the old dump kept; an edit waits
// for any lock.
TEST(SecondProcess, ExportsAndEditsWaitForTheLocksThatExcludeThem) {
  const struct {
    const char* what;
    int lock;
    const char* input;
    const char* shown;
    bool changes;
  } kCases[] = {
      {"an export beside a reader", LOCK_SH, "c\nquorvane.nes\ncastle\n5\n", "success!\n", true},
      {"an export beside a writer", LOCK_EX, "c\nquorvane.nes\ncastle\n5\n",
       "level number?? 5\nUNEXPECTED ERROR\nERROR CODE 70 \n", false},
      {"an edit beside an export", LOCK_SH, "r\n\n5\ny\n999\nn\nn\nn\n",
       "time? 999\nUNEXPECTED ERROR\nERROR CODE 70 \nfailed - inserted 305 \n", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Workspace ws;
    ws.writeFiles();
    ws.dir.write("castle5.ono", kOldDump);
    const auto before = snapshotOf(ws.dir.path());
    const int holder = open(ws.dir.file(kDefaultRomName).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(0, flock(holder, c.lock | LOCK_NB));
    const PipeRunResult run = runPiped(ws.dir.path(), c.input);
    close(holder);
    EXPECT_NE(std::string::npos, run.output.find(c.shown)) << run.output;
    EXPECT_EQ(c.changes ? 0u : 1u, countOf(run.output, "UNEXPECTED ERROR")) << run.output;
    if (c.changes) {
      EXPECT_NE(kOldDump, ws.dir.read("castle5.ono"));
    } else {
      EXPECT_EQ(std::string::npos, run.output.find("success!")) << run.output;
      EXPECT_EQ(before, snapshotOf(ws.dir.path()));
    }
  }
}

// A drop box: a directory the user may write and enter but not read. Its flush needs it open
// for reading, which is refused before the rename: the old dump stays, one report, no
// "success!", no file left behind.
TEST(WriteOnlyDirectory, AnExportIntoItIsRefusedBeforeTheOldDumpIsReplaced) {
  Workspace ws;
  ws.writeFiles();
  ws.dir.write("castle5.ono", kOldDump);
  fs::copy_file(QVEDIT_BINARY, ws.dir.path() / "qvedit");
  // The files may be read and written by the user the program runs as: only the directory
  // refuses something.
  for (const fs::directory_entry& entry : fs::directory_iterator(ws.dir.path())) {
    fs::permissions(entry.path(),
                    fs::perms::others_read | fs::perms::group_read | fs::perms::others_write |
                        fs::perms::group_write,
                    fs::perm_options::add);
  }
  fs::permissions(ws.dir.path() / "qvedit", fs::perms::others_exec | fs::perms::group_exec,
                  fs::perm_options::add);
  const auto before = snapshotOf(ws.dir.path());
  fs::permissions(ws.dir.path(), static_cast<fs::perms>(0333));
  const PipeRunResult run = runPiped(ws.dir.path(), "c\nquorvane.nes\ncastle\n5\n",
                                     milliseconds{10000}, {ws.dir.file("qvedit")}, kAsNobody);
  fs::permissions(ws.dir.path(), fs::perms::owner_all);
  if (run.output.find("ERROR CODE 76") != std::string::npos || run.exitStatus == 127) {
    GTEST_SKIP() << "the unprivileged user cannot reach the workspace";
  }
  EXPECT_EQ(1, run.exitStatus);
  EXPECT_EQ(1u, countOf(run.output, "UNEXPECTED ERROR")) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("ERROR CODE 75 \n")) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find("success!")) << run.output;
  EXPECT_EQ(before, snapshotOf(ws.dir.path()));
}

// The second descriptor a program started as runPiped starts it gets: the descriptors it
// starts with may be more than the three standard streams (a preload library such as faketime
// holds some, a caller leaves some open) and need not be in a row. A program that lists its
// own descriptors shows them with the first free one, which it opened for the list, among
// them: the lowest number missing from the list is the second free one. Nothing when the list
// cannot be had.
std::optional<int> secondFreeDescriptorAtStart(const fs::path& directory, std::string& why) {
  const PipeRunResult run =
      runPiped(directory, "", milliseconds{10000}, {"/bin/ls", "-1", "/proc/self/fd"});
  if (run.exitStatus != 0 || run.output.empty()) {
    why = "cannot list /proc/self/fd: " + run.errors;
    return std::nullopt;
  }
  std::set<int> descriptors;
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);) {
    descriptors.insert(std::stoi(line));
  }
  int missing = 0;
  while (descriptors.contains(missing)) {
    ++missing;
  }
  if (missing <= STDERR_FILENO + 1) {
    why = "a program starts without its three standard streams: " + run.output;
    return std::nullopt;
  }
  return missing;
}

// With no descriptor left for the directory the export is refused as too many files (67),
// before the rename.
TEST(DescriptorLimit, AnExportWithoutADescriptorForItsDirectoryKeepsTheOldDump) {
  if (kSanitized) {
    GTEST_SKIP() << "the sanitizer needs descriptors of its own";
  }
  Workspace ws;
  ws.writeFiles();
  ws.dir.write("castle5.ono", kOldDump);
  std::string why;
  const std::optional<int> secondFree = secondFreeDescriptorAtStart(ws.dir.path(), why);
  if (!secondFree) {
    GTEST_SKIP() << "the descriptors a program starts with are not known: " << why;
  }
  const auto before = snapshotOf(ws.dir.path());
  // Room for the ROM image and the new dump, the first two free descriptors, and no more.
  const rlim_t limit = static_cast<rlim_t>(*secondFree) + 1;
  const PipeRunResult run = runPiped(ws.dir.path(), "c\nquorvane.nes\ncastle\n5\n",
                                     milliseconds{10000}, {QVEDIT_BINARY}, kAsCaller, [limit] {
                                       const rlimit descriptors{limit, limit};
                                       setrlimit(RLIMIT_NOFILE, &descriptors);
                                     });
  EXPECT_EQ(1, run.exitStatus);
  EXPECT_EQ(1u, countOf(run.output, "UNEXPECTED ERROR")) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("ERROR CODE 67 \n")) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find("success!")) << run.output;
  EXPECT_EQ(before, snapshotOf(ws.dir.path()));
}

// One object name of 100 MB: read within a memory limit of half as much again, since an item
// costs about its own size; under a limit below its size the run ends with the message and
// 255, no file changed.
TEST(MemoryLimit, AHugeItemFitsInAboutItsSizeAndBeyondTheLimitEndsTheRun) {
  if (kSanitized) {
    GTEST_SKIP() << "the sanitizer reserves more address space than the limit leaves";
  }
  constexpr std::size_t kItemBytes = 100'000'000;
  const struct {
    const char* what;
    rlim_t limitBytes;
    int exitStatus;
    const char* errors;
    const char* lastError;
  } kCases[] = {
      {"room for the item", kItemBytes + kItemBytes / 2, 255,
       "qvedit: qvobj2.dat: error code 62: Input past end of file\n",
       "qvedit: error code 62: Input past end of file at prompt \"level number?\"\n"},
      {"no room for it", kItemBytes / 2, 255, "", "qvedit: out of memory\n"},
  };
  Workspace ws;
  ws.writeFiles();
  {
    std::ofstream out(ws.dir.path() / kObjectTableName, std::ios::binary | std::ios::trunc);
    const std::string block(1 << 20, 'a');
    for (std::size_t written = 0; written < kItemBytes; written += block.size()) {
      out.write(block.data(),
                static_cast<std::streamsize>(std::min(block.size(), kItemBytes - written)));
    }
  }
  const auto before = snapshotOf(ws.dir.path());
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const rlim_t limit = c.limitBytes;
    // The input ends at the level's number prompt: 255 either way, after the tables were read.
    const PipeRunResult run =
        runPiped(ws.dir.path(), "r\n\n", milliseconds{20000}, {QVEDIT_BINARY}, kAsCaller, [limit] {
          const rlimit memory{limit, limit};
          setrlimit(RLIMIT_AS, &memory);
        });
    EXPECT_EQ(c.exitStatus, run.exitStatus);
    // The end of the object table is told at every read that meets it.
    EXPECT_TRUE(run.errors.starts_with(c.errors)) << run.errors;
    EXPECT_TRUE(run.errors.ends_with(c.lastError)) << run.errors;
    EXPECT_EQ(before, snapshotOf(ws.dir.path()));
  }
}

}  // namespace
}  // namespace qv::test
