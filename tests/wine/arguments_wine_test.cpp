// The help of both programs under Wine: -h, --help and Windows' own /?, naming the HTML
// manuals of the zip instead of manual pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/pipe_run.h"
#include "support/temp_dir.h"
#include "wine/wine_program.h"

namespace qv {
namespace {

TEST(ArgumentsUnderWine, EveryWayOfAskingGivesTheHelpNamingTheHtmlManual) {
  const struct {
    const char* program;
    const char* usage;
    const char* manual;
  } kPrograms[] = {
      {QVEDIT_WINDOWS_PROGRAM, "usage: qvedit [--version | --help]\n",
       "The manual: qvedit.html, beside qvedit.exe.\n"},
      {QVEDIT_WINDOWS_BUILD_DIR "/qvedit-demo.exe", "usage: qvedit-demo [--force] DIRECTORY\n",
       "The manual: qvedit-demo.html, beside qvedit-demo.exe.\n"},
  };
  test::TempDir dir;
  for (const auto& program : kPrograms) {
    for (const char* asked : {"/?", "-h", "--help"}) {
      const std::string what = std::string(program.program) + " " + asked;
      const test::PipeRunResult run =
          test::runPiped(dir.path(), "", std::chrono::seconds(20),
                         {QVEDIT_WINE_RUN, QVEDIT_WINE_PREFIX, program.program, asked});
      EXPECT_EQ(0, run.exitStatus) << what << ": " << run.errors;
      // qvedit-demo writes text as Windows programs do, with CR LF.
      std::string output = run.output;
      std::erase(output, '\r');
      EXPECT_EQ(0u, output.find(program.usage)) << what << ": " << output;
      EXPECT_NE(std::string::npos, output.find(program.manual)) << what << ": " << output;
      EXPECT_EQ(std::string::npos, output.find("(1)")) << what << ": " << output;
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// The demo's hint works as written in cmd and in Windows PowerShell 5.1: the folder quoted
// (a blank in it) and changed to with /d, qvedit.exe by its full path, no && for PowerShell.
TEST(ArgumentsUnderWine, TheDemosHintWorksInCmdAndPowerShell) {
  test::TempDir dir;
  const test::PipeRunResult run =
      test::runPiped(dir.path(), "", std::chrono::seconds(20),
                     {QVEDIT_WINE_RUN, QVEDIT_WINE_PREFIX,
                      QVEDIT_WINDOWS_BUILD_DIR "/qvedit-demo.exe", "my demo"});
  ASSERT_EQ(0, run.exitStatus) << run.errors;
  EXPECT_TRUE(dir.exists("my demo/quorvane.nes"));
  // Wine shows the Linux root as drive Z:.
  std::string folder = "Z:" + (dir.path() / "my demo").string();
  std::string qvedit = "Z:" + std::string(QVEDIT_WINDOWS_BUILD_DIR) + "/qvedit.exe";
  std::replace(folder.begin(), folder.end(), '/', '\\');
  std::replace(qvedit.begin(), qvedit.end(), '/', '\\');
  const std::string cmd = "  cd /d \"" + folder + "\" && \"" + qvedit + "\"\r\n";
  const std::string powerShell =
      "  Set-Location -LiteralPath '" + folder + "'; & '" + qvedit + "'\r\n";
  EXPECT_NE(std::string::npos, run.output.find(cmd)) << run.output;
  EXPECT_NE(std::string::npos, run.output.find(powerShell)) << run.output;
}

}  // namespace
}  // namespace qv
