// The program's own arguments: answered and ended before the banner, the input never read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/pipe_run.h"
#include "support/workspace.h"

namespace qv::test {
namespace {

TEST(Arguments, VersionHelpAndUnknownArgumentsEndBeforeTheRun) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string output;  // exact, or its start when the case says so
    bool outputIsStart;
    std::string errors;  // the start of the standard error
  };
  const std::vector<Case> cases = {
      {{"--version"}, 0, "qvedit " QVEDIT_VERSION "\n", false, ""},
      {{"--help"}, 0, "usage: qvedit [--version | --help]\n", true, ""},
      {{"-h"}, 0, "usage: qvedit [--version | --help]\n", true, ""},
      // A path on a POSIX system, help only on Windows.
      {{"/?"}, 2, "", false, "qvedit: unknown argument /?\nusage: "},
      {{"-x"}, 2, "", false, "qvedit: unknown argument -x\nusage: qvedit [--version | --help]\n"},
      {{"quorvane.nes"}, 2, "", false, "qvedit: unknown argument quorvane.nes\n"},
      {{""}, 2, "", false, "qvedit: unknown argument \n"},
      {{"--version", "--help"}, 2, "", false, "qvedit: unknown argument --help\n"},
      {{"-"}, 2, "", false, "qvedit: unknown argument -\n"},
  };
  Workspace ws;
  ws.writeFiles();
  const std::string rom = ws.dir.read("quorvane.nes");
  for (const Case& c : cases) {
    std::vector<std::string> command = {QVEDIT_BINARY};
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());
    // Answers that would export a dump, were they read.
    const PipeRunResult run =
        runPiped(ws.dir.path(), "c\nquorvane.nes\nlevel\n1\n", std::chrono::seconds(10), command);
    const std::string& what = c.arguments.front();
    EXPECT_EQ(c.status, run.exitStatus) << what;
    if (c.outputIsStart) {
      EXPECT_EQ(0u, run.output.find(c.output)) << what << ": " << run.output;
    } else {
      EXPECT_EQ(c.output, run.output) << what;
    }
    EXPECT_EQ(0u, run.errors.find(c.errors)) << what << ": " << run.errors;
    if (c.status == 2) {
      EXPECT_NE(std::string::npos, run.errors.find("The manual page: qvedit(1).\n")) << what;
    }
    EXPECT_FALSE(ws.dir.exists("level1.ono")) << what;
    EXPECT_EQ(rom, ws.dir.read("quorvane.nes")) << what;
  }
}

// The usage says what a newcomer needs before the first run: where the data files are read
// and where the whole story is; and what a script needs: the answers of each road in their
// order, and the exit statuses.
TEST(Arguments, TheUsageNamesTheDataFilesTheirPlaceTheAnswersTheStatusesAndTheManual) {
  TempDir dir;
  const PipeRunResult run =
      runPiped(dir.path(), "", std::chrono::seconds(10), {QVEDIT_BINARY, "--help"});
  for (const char* part :
       {"qvobj2.dat", "levels.dat", "current directory", "qvedit(1)", "qvedit-demo DIRECTORY",
        "  r  ROM image (empty: quorvane.nes), level, then for each of time, crystals, x, y:",
        "  c  ROM image, level name, level", "  o  dump file name, then the four questions",
        "Exit status: 0 all done", "1 a failure was reported", "2 an unknown argument",
        "130 Ctrl-C at a prompt", "255 the answers"}) {
    EXPECT_NE(std::string::npos, run.output.find(part)) << part << " in " << run.output;
  }
}

// A version that cannot be written is not reported as given.
TEST(Arguments, AVersionThatCannotBeWrittenEndsWithTheOutputError) {
  TempDir dir;
  const PipeRunResult run =
      runPiped(dir.path(), "", std::chrono::seconds(10), {QVEDIT_BINARY, "--version"}, false, [] {
        const int full = open("/dev/full", O_WRONLY);
        if (full >= 0) {
          dup2(full, 1);
        }
      });
  EXPECT_EQ(255, run.exitStatus);
  EXPECT_EQ(0u, run.errors.find("qvedit: cannot write output: ")) << run.errors;
}

}  // namespace
}  // namespace qv::test
