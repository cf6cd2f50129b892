// Names that lead to something other than a file that can be read and written: a directory,
// a path through a directory that does not exist, a FIFO, a character device. Each ends with
// a report of its own, at once (a FIFO must not hold the run), shows no header, asks nothing
// and draws no map, and leaves every file as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "fault/directory_snapshot.h"
#include "support/pipe_run.h"
#include "support/workspace.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

struct BadName {
  const char* what;
  const char* input;
  const char* report;  // the lines that end the run's transcript
};

const BadName kBadNames[] = {
    {"directory as ROM image", "r\nsub\n1\n",
     "level number?? 1\nUNEXPECTED ERROR\nERROR CODE 75 \n"},
    {"missing directory in the ROM image's name", "r\nnodir/x.nes\n1\n",
     "level number?? 1\nUNEXPECTED ERROR\nERROR CODE 76 \n"},
    {"FIFO as ROM image", "r\nfifo\n1\n", "level number?? 1\nUNEXPECTED ERROR\nERROR CODE 75 \n"},
    {"directory as dump to open", "o\nsub\n",
     "indivdual level name? sub\nUNEXPECTED ERROR\nERROR CODE 75 \nNot a level dump!\n"},
    {"FIFO as dump to open", "o\nfifo\n",
     "indivdual level name? fifo\nUNEXPECTED ERROR\nERROR CODE 75 \nNot a level dump!\n"},
    {"character device as dump to open", "o\n/dev/zero\n",
     "indivdual level name? /dev/zero\nUNEXPECTED ERROR\nERROR CODE 75 \nNot a level dump!\n"},
    // Devices read as zero bytes or as an empty file and take writes that never read back.
    {"/dev/zero as ROM image", "r\n/dev/zero\n1\nn\nn\nn\nn\n",
     "level number?? 1\nUNEXPECTED ERROR\nERROR CODE 75 \n"},
    {"/dev/null as ROM image", "r\n/dev/null\n1\ny\n0\nn\nn\nn\n",
     "level number?? 1\nUNEXPECTED ERROR\nERROR CODE 75 \n"},
    {"/dev/full as ROM image", "r\n/dev/full\n1\ny\n0\nn\nn\nn\n",
     "level number?? 1\nUNEXPECTED ERROR\nERROR CODE 75 \n"},
    {"/dev/tty as ROM image", "r\n/dev/tty\n1\ny\n0\nn\nn\nn\n",
     "level number?? 1\nUNEXPECTED ERROR\nERROR CODE 75 \n"},
    {"link to a device as ROM image", "r\nzero.nes\n1\nn\nn\nn\nn\n",
     "level number?? 1\nUNEXPECTED ERROR\nERROR CODE 75 \n"},
    {"/dev/zero as ROM image to export from", "c\n/dev/zero\ncastle\n1\n",
     "level number?? 1\nUNEXPECTED ERROR\nERROR CODE 75 \n"},
    {"missing directory in the dump to open", "o\nnodir/a.ono\n",
     "indivdual level name? nodir/a.ono\nUNEXPECTED ERROR\nERROR CODE 76 \nNot a level dump!\n"},
    {"directory as dump to write", "c\nquorvane.nes\ndir\n1\n",
     "level number?? 1\nUNEXPECTED ERROR\nERROR CODE 75 \n"},
    {"FIFO as dump to write", "c\nquorvane.nes\npipe\n1\n",
     "level number?? 1\nUNEXPECTED ERROR\nERROR CODE 75 \n"},
    {"missing directory in the dump to write", "c\nquorvane.nes\nnodir/castle\n1\n",
     "level number?? 1\nUNEXPECTED ERROR\nERROR CODE 76 \n"},
    {"directory as ROM image to export from", "c\nsub\ncastle\n1\n",
     "level number?? 1\nUNEXPECTED ERROR\nERROR CODE 75 \n"},
    {"FIFO as ROM image to export from", "c\nfifo\ncastle\n1\n",
     "level number?? 1\nUNEXPECTED ERROR\nERROR CODE 75 \n"},
};

TEST(BadNames, EachEndsTheRunAtOnceWithItsReportAndTouchesNoFile) {
  for (const BadName& bad : kBadNames) {
    SCOPED_TRACE(bad.what);
    Workspace ws;
    ws.writeFiles();
    fs::create_directory(ws.dir.path() / "sub");
    fs::create_directory(ws.dir.path() / "dir1.ono");
    ASSERT_EQ(0, mkfifo(ws.dir.file("fifo").c_str(), 0644));
    ASSERT_EQ(0, mkfifo(ws.dir.file("pipe1.ono").c_str(), 0644));
    fs::create_symlink("/dev/zero", ws.dir.path() / "zero.nes");
    const auto before = snapshotOf(ws.dir.path());
    const PipeRunResult run = runPiped(ws.dir.path(), bad.input, milliseconds{5000});
    EXPECT_EQ(1, run.exitStatus);
    const std::string report = bad.report;
    ASSERT_GE(run.output.size(), report.size()) << run.output;
    EXPECT_EQ(report, run.output.substr(run.output.size() - report.size())) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("success!")) << run.output;
    EXPECT_EQ(before, snapshotOf(ws.dir.path()));
  }
}

// A data file that is a FIFO or a link to an endless device is refused, not read forever.
TEST(BadNames, DataFilesThatAreNoOrdinaryFilesAreRefused) {
  for (const char* kind : {"fifo", "/dev/zero"}) {
    SCOPED_TRACE(kind);
    Workspace ws;
    ws.writeFiles();
    fs::remove(ws.dir.path() / kObjectTableName);
    if (std::string(kind) == "fifo") {
      ASSERT_EQ(0, mkfifo(ws.dir.file(kObjectTableName).c_str(), 0644));
    } else {
      fs::create_symlink(kind, ws.dir.path() / kObjectTableName);
    }
    const auto before = snapshotOf(ws.dir.path());
    const PipeRunResult run = runPiped(ws.dir.path(), "", milliseconds{5000});
    EXPECT_NE(std::string::npos, run.output.find("ERROR CODE 75 \n")) << run.output;
    EXPECT_NE(-1, run.exitStatus);
    EXPECT_EQ(before, snapshotOf(ws.dir.path()));
  }
}

}  // namespace
}  // namespace qv::test
