// Files and directories that may only be read, as an unprivileged user sees them (CI runs as
// root, who may write anything: the run is started as user and group 65534 there). Every
// refused write is reported, nothing claims it took, and no file changes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fault/directory_snapshot.h"
#include "support/pipe_run.h"
#include "support/workspace.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSetpriv = "/usr/bin/setpriv";

// A workspace whose files and directory may only be read, and the command that runs qvedit
// without the right to write them. The program is copied into the workspace so that the
// unprivileged user can run it wherever the build lies.
struct ReadOnlyWorkspace {
  ReadOnlyWorkspace() {
    ws.writeFiles();
    fs::copy_file(QVEDIT_BINARY, ws.dir.path() / "qvedit");
    if (getuid() == 0) {
      command = {kSetpriv, "--reuid=65534",      "--regid=65534", "--clear-groups",
                 "--",     ws.dir.file("qvedit")};
    } else {
      command = {ws.dir.file("qvedit")};
    }
  }
  ~ReadOnlyWorkspace() { fs::permissions(ws.dir.path(), fs::perms::owner_all); }

  // Takes the write permission away from every file and from the directory.
  void makeReadOnly() const {
    for (const fs::directory_entry& entry : fs::directory_iterator(ws.dir.path())) {
      if (entry.is_regular_file() && entry.path().filename() != "qvedit") {
        fs::permissions(entry.path(),
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
      }
    }
    fs::permissions(ws.dir.path(), fs::perms::owner_read | fs::perms::owner_exec |
                                       fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
  }

  PipeRunResult run(const std::string& input) const {
    return runPiped(ws.dir.path(), input, std::chrono::milliseconds{10000}, command);
  }

  Workspace ws;
  std::vector<std::string> command;
};

bool canDropPrivileges() { return getuid() != 0 || access(kSetpriv, X_OK) == 0; }

std::size_t countOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

TEST(ReadOnly, ARomImageIsShownEditedInVainAndKeptAsItWas) {
  if (!canDropPrivileges()) {
    GTEST_SKIP() << "running as root without " << kSetpriv << ": no unprivileged user to be";
  }
  ReadOnlyWorkspace ro;
  ro.makeReadOnly();
  const auto before = snapshotOf(ro.ws.dir.path());
  const PipeRunResult run = ro.run("r\n\n3\ny\n999\ny\n8\ny\n3\nn\n");
  EXPECT_EQ(0, run.exitStatus) << run.output;
  EXPECT_EQ(4U, countOf(run.output, "ERROR CODE 75 \n")) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("time? 999\nUNEXPECTED ERROR\nERROR CODE 75 \n"
                                               "UNEXPECTED ERROR\nERROR CODE 75 \n"
                                               "failed - inserted 303 \n"))
      << run.output;
  EXPECT_NE(std::string::npos, run.output.find("new requirement? 8\nUNEXPECTED ERROR\n"
                                               "ERROR CODE 75 \nfailed - inserted 3 \n"))
      << run.output;
  // Level 3 starts at x 3: the refused write leaves the value the file already holds.
  EXPECT_NE(std::string::npos, run.output.find("new x start? 3\nUNEXPECTED ERROR\n"
                                               "ERROR CODE 75 \nsuccess!\n"))
      << run.output;
  EXPECT_EQ(before, snapshotOf(ro.ws.dir.path()));
}

TEST(ReadOnly, AnExportIntoADirectoryThatMayOnlyBeReadCreatesNothing) {
  if (!canDropPrivileges()) {
    GTEST_SKIP() << "running as root without " << kSetpriv << ": no unprivileged user to be";
  }
  ReadOnlyWorkspace ro;
  ro.makeReadOnly();
  const auto before = snapshotOf(ro.ws.dir.path());
  const PipeRunResult run = ro.run("c\nquorvane.nes\ncastle\n5\n");
  EXPECT_EQ(0, run.exitStatus) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("ERROR CODE 75 \n")) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find("success!")) << run.output;
  EXPECT_EQ(before, snapshotOf(ro.ws.dir.path()));
}

TEST(ReadOnly, AnExportOverADumpThatMayOnlyBeReadKeepsIt) {
  if (!canDropPrivileges()) {
    GTEST_SKIP() << "running as root without " << kSetpriv << ": no unprivileged user to be";
  }
  ReadOnlyWorkspace ro;
  ro.ws.dir.write("castle5.ono", "an older dump");
  ro.makeReadOnly();
  const auto before = snapshotOf(ro.ws.dir.path());
  const PipeRunResult run = ro.run("c\nquorvane.nes\ncastle\n5\n");
  EXPECT_EQ(0, run.exitStatus) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("ERROR CODE 75 \n")) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find("success!")) << run.output;
  EXPECT_EQ(before, snapshotOf(ro.ws.dir.path()));
}

TEST(ReadOnly, AnOpenedDumpThatMayOnlyBeReadIsShownAndKept) {
  if (!canDropPrivileges()) {
    GTEST_SKIP() << "running as root without " << kSetpriv << ": no unprivileged user to be";
  }
  ReadOnlyWorkspace ro;
  std::string dump = "ZUNK LEVEL DUMP!" + std::string(347, '\0');
  dump[16 + 2] = 4;  // crystal requirement 4
  ro.ws.dir.write("old1.ono", dump);
  ro.makeReadOnly();
  const auto before = snapshotOf(ro.ws.dir.path());
  const PipeRunResult run = ro.run("o\nold1.ono\nn\ny\n6\nn\nn\n");
  EXPECT_EQ(0, run.exitStatus) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("crystal req 4 \n")) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("new requirement? 6\nUNEXPECTED ERROR\n"
                                               "ERROR CODE 75 \nfailed - inserted 4 \n"))
      << run.output;
  EXPECT_EQ(before, snapshotOf(ro.ws.dir.path()));
}

// A file that may be written but not read can be neither shown nor checked: it is reported
// once at the open, and no header, question or map follows.
TEST(ReadOnly, ALevelFileThatMayOnlyBeWrittenIsNotUsed) {
  if (!canDropPrivileges()) {
    GTEST_SKIP() << "running as root without " << kSetpriv << ": no unprivileged user to be";
  }
  const struct {
    const char* what;
    const char* input;
    const char* end;
  } kCases[] = {
      {"ROM image", "r\n\n3\ny\n600\nn\nn\nn\n",
       "level number?? 3\nUNEXPECTED ERROR\nERROR CODE 75 \n"},
      {"ROM image to export from", "c\nquorvane.nes\ncastle\n3\n",
       "level number?? 3\nUNEXPECTED ERROR\nERROR CODE 75 \n"},
      {"dump to open", "o\nold1.ono\n",
       "indivdual level name? old1.ono\nUNEXPECTED ERROR\nERROR CODE 75 \nNot a level dump!\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ReadOnlyWorkspace ro;
    ro.ws.dir.write("old1.ono", "ZUNK LEVEL DUMP!" + std::string(347, '\0'));
    ro.makeReadOnly();
    const fs::perms writeOnly =
        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    fs::permissions(ro.ws.dir.path() / kDefaultRomName, writeOnly);
    fs::permissions(ro.ws.dir.path() / "old1.ono", writeOnly);
    const auto before = snapshotOf(ro.ws.dir.path());
    const PipeRunResult run = ro.run(c.input);
    EXPECT_EQ(0, run.exitStatus) << run.output;
    const std::string end = c.end;
    ASSERT_GE(run.output.size(), end.size()) << run.output;
    EXPECT_EQ(end, run.output.substr(run.output.size() - end.size()));
    EXPECT_EQ(before, snapshotOf(ro.ws.dir.path()));
  }
}

TEST(ReadOnly, ADataFileThatMayNotBeReadIsReportedAndTheRunGoesOn) {
  if (!canDropPrivileges()) {
    GTEST_SKIP() << "running as root without " << kSetpriv << ": no unprivileged user to be";
  }
  ReadOnlyWorkspace ro;
  ro.makeReadOnly();
  fs::permissions(ro.ws.dir.path() / kLevelIndexName, fs::perms::none);
  const auto before = snapshotOf(ro.ws.dir.path());
  const PipeRunResult run = ro.run("r\n\n1\n");
  EXPECT_EQ(255, run.exitStatus) << run.output;  // every level is unknown: the input runs out
  EXPECT_NE(std::string::npos, run.output.find("ERROR CODE 75 \n")) << run.output;
  EXPECT_NE(std::string::npos,
            run.output.find("the data for that level has not been found yet. try again."))
      << run.output;
  EXPECT_EQ(before, snapshotOf(ro.ws.dir.path()));
}

}  // namespace
}  // namespace qv::test
