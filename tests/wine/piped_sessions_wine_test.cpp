// qvedit.exe on pipes under Wine: every session gives byte for byte the transcript, the exit
// status and the files that qvedit gives on Linux.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "fault/directory_snapshot.h"
#include "support/pipe_run.h"
#include "support/workspace.h"
#include "wine/wine_program.h"

namespace qv {
namespace {

using test::runPiped;
using test::snapshotOf;
using test::Workspace;

struct Session {
  const char* what;
  std::string input;
  const char* shows;  // a part of the transcript that proves the session went where meant
};

// Run one after another in one workspace, so that later sessions see the files the earlier
// ones changed or made.
const Session kSessions[] = {
    {"a level viewed", "r\n\n1\nn\nn\nn\nn\n", "change y start pos? n"},
    {"each header value changed, bad answers redone",
     "r\n\n2\ny\nabc\n999\ny\n70000\n7\ny\n3\ny\n-1\n4\n", "success!"},
    {"answers with CR LF line ends", "r\r\n\r\n3\r\nn\r\nn\r\nn\r\nn\r\n", "change y start pos? n"},
    {"a level exported into a dump", "c\nquorvane.nes\nlevel\n4\n", "success!"},
    {"the dump exported again over the old one", "c\nquorvane.nes\nlevel\n5\n", "success!"},
    {"the dump opened and changed", "o\nlevel5.ono\ny\n12\nn\nn\nn\n", "success!"},
    {"a name that is no dump", "o\nlevel5\n", "Not a level dump!"},
    {"a dump of a non-ASCII name", "c\nquorvane.nes\nch\xC3\xA2teau \xE2\x95\x94\n6\n", "success!"},
    {"that dump opened",
     "o\nch\xC3\xA2teau \xE2\x95\x94"
     "6.ono\nn\nn\nn\nn\n",
     "change y start pos? n"},
    {"a missing ROM image", "r\nnone.nes\n1\n", "does not exist"},
    {"a level that is not located", "r\n\n98\n", ""},
    {"the input ends at a prompt", "r\n\n", "Input past end of file"},
    {"no input at all", "", "Input past end of file"},
};

TEST(PipedSessionsUnderWine, GiveTheTranscriptsExitStatusesAndFilesOfLinux) {
  Workspace native;
  Workspace wine;
  native.writeFiles();
  wine.writeFiles();
  ASSERT_EQ(snapshotOf(native.dir.path()), snapshotOf(wine.dir.path()));
  for (const Session& session : kSessions) {
    const test::PipeRunResult onLinux = runPiped(native.dir.path(), session.input);
    const test::PipeRunResult underWine =
        runPiped(wine.dir.path(), session.input, std::chrono::seconds(20), test::wineProgram());
    EXPECT_NE(std::string::npos, onLinux.output.find(session.shows)) << session.what;
    EXPECT_EQ(onLinux.output, underWine.output) << session.what;
    EXPECT_EQ(onLinux.exitStatus, underWine.exitStatus) << session.what;
    EXPECT_EQ(snapshotOf(native.dir.path()), snapshotOf(wine.dir.path())) << session.what;
  }
}

// The data files are missing: the run ends at once, the same way.
TEST(PipedSessionsUnderWine, EndTheSameWithoutTheDataFiles) {
  Workspace native;
  Workspace wine;
  const test::PipeRunResult onLinux = runPiped(native.dir.path(), "r\n");
  const test::PipeRunResult underWine =
      runPiped(wine.dir.path(), "r\n", std::chrono::seconds(20), test::wineProgram());
  EXPECT_NE(std::string::npos, onLinux.output.find("PLEASE RUN QVPREP.EXE FIRST!"));
  EXPECT_EQ(onLinux.output, underWine.output);
  EXPECT_EQ(onLinux.exitStatus, underWine.exitStatus);
}

// A standard stream closed by whoever started the run (qvedit <&-, qvedit >&-) reads as empty
// or takes every write, as on Linux.
TEST(PipedSessionsUnderWine, EndTheSameWithAStandardStreamClosed) {
  for (const int closed : {0, 1}) {
    Workspace native;
    Workspace wine;
    native.writeFiles();
    wine.writeFiles();
    const auto closeIt = [closed] { close(closed); };
    const test::PipeRunResult onLinux =
        runPiped(native.dir.path(), "r\n\n1\nn\nn\nn\nn\n", std::chrono::seconds(10),
                 {QVEDIT_BINARY}, false, closeIt);
    const test::PipeRunResult underWine =
        runPiped(wine.dir.path(), "r\n\n1\nn\nn\nn\nn\n", std::chrono::seconds(20),
                 test::wineProgram(), false, closeIt);
    EXPECT_EQ(onLinux.output, underWine.output) << "descriptor " << closed;
    EXPECT_EQ(onLinux.errors, underWine.errors) << "descriptor " << closed;
    EXPECT_EQ(onLinux.exitStatus, underWine.exitStatus) << "descriptor " << closed;
  }
}

}  // namespace
}  // namespace qv
