// qvedit.exe on pipes under Wine: every session gives byte for byte the transcript, the exit
// status and the files that qvedit gives on Linux.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "fault/directory_snapshot.h"
#include "support/pipe_run.h"
#include "support/temp_dir.h"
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

// Redirected to and from files (qvedit.exe < answers > out): Wine hands the program Linux
// files, which are files, not closed streams.
TEST(PipedSessionsUnderWine, GiveTheSameTranscriptsAndFilesWithRedirectedFiles) {
  Workspace native;
  Workspace wine;
  native.writeFiles();
  wine.writeFiles();
  for (const char* input : {"r\n\n2\ny\n600\nn\nn\nn\n", "c\nquorvane.nes\nlevel\n4\n", "r\n\n"}) {
    test::TempDir files;
    files.write("answers", input);
    const std::string answers = files.file("answers");
    const std::string out = files.file("out");
    const auto redirect = [&answers, &out] {
      const int in = open(answers.c_str(), O_RDONLY);
      const int written = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || written < 0 || dup2(in, 0) < 0 || dup2(written, 1) < 0) {
        _exit(120);
      }
    };
    const test::PipeRunResult onLinux =
        runPiped(native.dir.path(), "", std::chrono::seconds(10), {QVEDIT_BINARY}, false, redirect);
    const std::string linuxTranscript = files.read("out");
    const test::PipeRunResult underWine = runPiped(wine.dir.path(), "", std::chrono::seconds(20),
                                                   test::wineProgram(), false, redirect);
    const std::string wineTranscript = files.read("out");
    EXPECT_NE(std::string::npos, linuxTranscript.find("? ")) << input;
    EXPECT_EQ(linuxTranscript, wineTranscript) << input;
    EXPECT_EQ(onLinux.exitStatus, underWine.exitStatus) << input;
    EXPECT_EQ(snapshotOf(native.dir.path()), snapshotOf(wine.dir.path())) << input;
  }
}

// Another Windows program holding a file of the directory under Wine: qvedit_file_holder.exe
// of the Windows build's tests, with an access and a sharing mode of its own, until the object
// goes. said() is its first line, "held" once the file is open.
class HeldUnderWine {
 public:
  HeldUnderWine(const std::filesystem::path& dir, const char* name, const char* access,
                const char* share) {
    int toHolder[2];
    int fromHolder[2];
    if (pipe2(toHolder, O_CLOEXEC) != 0 || pipe2(fromHolder, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "no pipes";
      return;
    }
    const std::string holder = QVEDIT_WINDOWS_BUILD_DIR "/tests/qvedit_file_holder.exe";
    pid_ = fork();
    if (pid_ == 0) {
      if (dup2(toHolder[0], 0) < 0 || dup2(fromHolder[1], 1) < 0 || chdir(dir.c_str()) != 0) {
        _exit(126);
      }
      execl(QVEDIT_WINE_RUN, QVEDIT_WINE_RUN, QVEDIT_WINE_PREFIX, holder.c_str(), name, access,
            share, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(toHolder[0]);
    close(fromHolder[1]);
    input_ = toHolder[1];
    char next = 0;
    while (read(fromHolder[0], &next, 1) == 1 && next != '\n') {
      said_ += next;
    }
    close(fromHolder[0]);
  }
  ~HeldUnderWine() {
    if (input_ >= 0) {
      close(input_);  // its cue to close the file and end
    }
    if (pid_ > 0) {
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }
  HeldUnderWine(const HeldUnderWine&) = delete;
  HeldUnderWine& operator=(const HeldUnderWine&) = delete;
  const std::string& said() const { return said_; }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  std::string said_;
};

// A ROM image that an emulator or a viewer holds for reading, sharing only reading (.NET's
// File.OpenRead): a level is shown and exported as on Linux, and only a change is refused,
// with 70, leaving the image as it was.
TEST(PipedSessionsUnderWine, ShowAndExportARomImageAnotherProgramHoldsForReading) {
  Workspace native;
  Workspace wine;
  native.writeFiles();
  wine.writeFiles();
  HeldUnderWine viewer(wine.dir.path(), "quorvane.nes", "r", "r");
  ASSERT_EQ("held", viewer.said());
  for (const char* input : {"r\n\n1\nn\nn\nn\nn\n", "c\nquorvane.nes\nlevel\n4\n"}) {
    const test::PipeRunResult onLinux = runPiped(native.dir.path(), input);
    const test::PipeRunResult underWine =
        runPiped(wine.dir.path(), input, std::chrono::seconds(20), test::wineProgram());
    EXPECT_EQ(onLinux.output, underWine.output) << input;
    EXPECT_EQ(onLinux.exitStatus, underWine.exitStatus) << input;
    EXPECT_EQ(snapshotOf(native.dir.path()), snapshotOf(wine.dir.path())) << input;
  }
  const auto before = snapshotOf(wine.dir.path());
  const test::PipeRunResult changed = runPiped(wine.dir.path(), "r\n\n1\ny\n600\nn\nn\nn\n",
                                               std::chrono::seconds(20), test::wineProgram());
  EXPECT_NE(std::string::npos, changed.output.find("ERROR CODE 70")) << changed.output;
  EXPECT_NE(std::string::npos, changed.output.find("failed - inserted 301")) << changed.output;
  EXPECT_EQ(std::string::npos, changed.output.find("success!")) << changed.output;
  EXPECT_EQ(before, snapshotOf(wine.dir.path()));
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
