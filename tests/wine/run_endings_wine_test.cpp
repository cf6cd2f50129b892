// qvedit.exe under Wine ends every run of the table as qvedit does on Linux: the same exit
// status (%ERRORLEVEL%), the same line on the standard error up to the system's own reason,
// the same files.
#include <gtest/gtest.h>

#include <string>

#include "fault/directory_snapshot.h"
#include "support/pipe_run.h"
#include "transcript/run_endings.h"
#include "wine/wine_program.h"

namespace qv::test {
namespace {

// The line up to and including its code: the reason after it is the system's own words.
std::string upToTheCode(const std::string& errors) {
  const std::string line = errors.substr(0, errors.find('\n'));
  const std::size_t code = line.find("error code ");
  return code == std::string::npos ? line : line.substr(0, line.find(':', code) + 1);
}

TEST(RunEndingsUnderWine, AreTheEndingsOfLinux) {
  for (const RunEnding& ending : runEndings()) {
    SCOPED_TRACE(ending.what);
    Workspace native;
    Workspace wine;
    writeFilesFor(native, ending);
    writeFilesFor(wine, ending);
    const PipeRunResult onLinux = runPiped(native.dir.path(), ending.answers);
    const PipeRunResult underWine =
        runPiped(wine.dir.path(), ending.answers, std::chrono::seconds(20), wineProgram());
    EXPECT_EQ(ending.exitStatus, underWine.exitStatus) << underWine.output;
    EXPECT_EQ(onLinux.output, underWine.output);
    EXPECT_EQ(upToTheCode(onLinux.errors), upToTheCode(underWine.errors)) << underWine.errors;
    EXPECT_EQ(snapshotOf(native.dir.path()), snapshotOf(wine.dir.path()));
  }
}

}  // namespace
}  // namespace qv::test
