// Output that cannot be written: a full device, a descriptor not open for writing, a pipe
// nobody reads, a terminal that is gone. The run stops at its first output, before any file
// is changed, says why on standard error and ends with 255.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "fault/directory_snapshot.h"
#include "support/child_process.h"
#include "support/pipe_run.h"
#include "support/pseudo_terminal.h"
#include "support/workspace.h"

namespace qv::test {
namespace {

// Each runs in the child before the program starts and puts the faulty output on 1.
void outputOnDevFull() {
  const int fd = open("/dev/full", O_WRONLY);
  dup2(fd, 1);
  close(fd);
}
void outputNotOpenForWriting() {
  const int fd = open("/dev/null", O_RDONLY);
  dup2(fd, 1);
  close(fd);
}
enum class Sigpipe { ignored, atDefault };
void outputToAPipeNobodyReads(Sigpipe sigpipe) {
  int ends[2];
  if (pipe(ends) != 0) {
    _exit(120);
  }
  close(ends[0]);
  dup2(ends[1], 1);
  close(ends[1]);
  if (sigpipe == Sigpipe::ignored) {
    signal(SIGPIPE, SIG_IGN);
  }
}
// A terminal whose other side was closed answers every write with EIO.
void outputToAHungUpTerminal() {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    _exit(121);
  }
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  if (slave < 0) {
    _exit(121);
  }
  close(master);
  dup2(slave, 1);
  close(slave);
}

struct OutputCase {
  const char* what;
  std::function<void()> arrange;
  int exitStatus;
  const char* errors;
};

TEST(OutputFailure, StopsTheRunBeforeAnyChangeAndSaysWhy) {
  const OutputCase kCases[] = {
      {"full device", outputOnDevFull, 255,
       "qvedit: cannot write output: No space left on device\n"},
      {"descriptor open for reading only", outputNotOpenForWriting, 255,
       "qvedit: cannot write output: Bad file descriptor\n"},
      {"closed pipe, SIGPIPE ignored", [] { outputToAPipeNobodyReads(Sigpipe::ignored); }, 255,
       "qvedit: cannot write output: Broken pipe\n"},
      {"hung-up terminal", outputToAHungUpTerminal, 255,
       "qvedit: cannot write output: Input/output error\n"},
      // SIGPIPE at its default ends the run at once, as for any program in a pipeline.
      {"closed pipe", [] { outputToAPipeNobodyReads(Sigpipe::atDefault); }, 128 + SIGPIPE, ""},
  };
  for (const OutputCase& c : kCases) {
    SCOPED_TRACE(c.what);
    const bool needsPty = std::string_view(c.what) == "hung-up terminal";
    if (const std::optional<std::string> why = whyNoPseudoTerminal(); needsPty && why) {
      if (underCi()) {
        ADD_FAILURE() << *why << " (CI=true: a case that cannot run fails)";
      } else {
        std::cout << "the case \"" << c.what << "\" is left out: " << *why << "\n";
      }
      continue;
    }
    Workspace ws;
    ws.writeFiles();
    const auto before = snapshotOf(ws.dir.path());
    const PipeRunResult run =
        runPiped(ws.dir.path(), "r\n\n1\ny\n600\ny\n9\nn\nn\n", std::chrono::milliseconds{10000},
                 {QVEDIT_BINARY}, kAsCaller, c.arrange);
    EXPECT_EQ(c.exitStatus, run.exitStatus);
    EXPECT_EQ(c.errors, run.errors);
    EXPECT_EQ(before, snapshotOf(ws.dir.path()));
  }
}

}  // namespace
}  // namespace qv::test
