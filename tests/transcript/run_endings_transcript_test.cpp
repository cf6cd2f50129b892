// Every way a piped run ends: the exit status alone tells success from failure, and the
// standard error says which file failed and why.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

#include "fault/directory_snapshot.h"
#include "support/count_of.h"
#include "support/pipe_run.h"
#include "support/piped_session.h"
#include "transcript/run_endings.h"

namespace qv::test {
namespace {

TEST(RunEndings, TellTheirOutcomeByTheExitStatusAndTheirReasonOnStandardError) {
  for (const RunEnding& ending : runEndings()) {
    SCOPED_TRACE(ending.what);
    Workspace ws;
    writeFilesFor(ws, ending);
    const auto before = snapshotOf(ws.dir.path());
    const PipeRunResult run = runPiped(ws.dir.path(), ending.answers);
    EXPECT_EQ(ending.exitStatus, run.exitStatus) << run.output;
    EXPECT_TRUE(run.errors.starts_with(ending.errorStart)) << run.errors;
    EXPECT_EQ(ending.errorStart.empty(), run.errors.empty()) << run.errors;
    EXPECT_EQ(ending.filesUnchanged, before == snapshotOf(ws.dir.path()));
  }
}

// The transcript on standard output is the same whether or not the standard error is read:
// the caller's lines go nowhere else.
TEST(RunEndings, TheTranscriptIsTheSameWithTheStandardErrorClosed) {
  for (const RunEnding& ending : runEndings()) {
    SCOPED_TRACE(ending.what);
    Workspace ws;
    writeFilesFor(ws, ending);
    const PipeRunResult withErrors = runPiped(ws.dir.path(), ending.answers);
    Workspace again;
    writeFilesFor(again, ending);
    const PipeRunResult withoutErrors = runPiped(
        again.dir.path(), ending.answers, std::chrono::seconds(10), {QVEDIT_BINARY}, false, [] {
          const int null = open("/dev/null", O_WRONLY);
          dup2(null, 2);
        });
    EXPECT_EQ(withErrors.output, withoutErrors.output);
    EXPECT_EQ(withErrors.exitStatus, withoutErrors.exitStatus);
  }
}

// A data file in UTF-16 is reported once, and read no further.
TEST(RunEndings, AUtf16DataFileIsReportedOnce) {
  for (const RunEnding& ending : runEndings()) {
    if (std::string(ending.what) != "an object table in UTF-16") {
      continue;
    }
    Workspace ws;
    writeFilesFor(ws, ending);
    const PipeRunResult run = runPiped(ws.dir.path(), ending.answers);
    EXPECT_EQ(1u, countOf(run.output, "UNEXPECTED ERROR")) << run.output;
    EXPECT_EQ(ending.errorStart, run.errors);
  }
}

// A file another program keeps locked past the wait: 70, with the file named.
TEST(RunEndings, AFileHeldPastTheWaitIsNamedWith70) {
  Workspace ws;
  ws.writeFiles();
  const int holder = open(ws.dir.file(kDefaultRomName).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(0, flock(holder, LOCK_EX));
  const PipeRunResult run = runPiped(ws.dir.path(), "r\n\n1\ny\n600\nn\nn\nn\n");
  close(holder);
  EXPECT_EQ(1, run.exitStatus);
  EXPECT_TRUE(run.errors.starts_with("qvedit: quorvane.nes: error code 70: ")) << run.errors;
  EXPECT_EQ(ws.rom.bytes(), ws.dir.read(kDefaultRomName));
}

// A break at a prompt ends the run with 130, as shells report an interrupted program, and
// nothing of the change it interrupted is written.
TEST(RunEndings, ABreakAtAPromptEndsWith130) {
  Workspace ws;
  ws.writeFiles();
  PipedSession session(ws.dir.path());
  session.send("r\n\n1\ny\n");
  ASSERT_TRUE(session.waitForEnding("time? "));
  ASSERT_EQ(0, kill(session.pid(), SIGINT));
  EXPECT_TRUE(session.waitForEnding("time? *Break*\n"));
  EXPECT_EQ(130, session.finish());
  EXPECT_EQ("", session.errorOutput());
  EXPECT_EQ(ws.rom.bytes(), ws.dir.read(kDefaultRomName));
}

}  // namespace
}  // namespace qv::test
