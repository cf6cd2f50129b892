// The console's size events under Wine: Wine 8's console in a terminal does not turn the
// terminal's resize into one, so the Windows build's own test of them (it writes them into the
// console's input) runs here, in a pty, where Wine gives it a console that takes modes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "e2e/pty_session.h"
#include "support/temp_dir.h"

namespace qv::test {
namespace {

constexpr std::chrono::milliseconds kWineTimeout{20000};

TEST(ConsoleUnderWine, ASizeEventEndsTheWaitForKeysOfTheWindowsBuild) {
  // The Windows build's tests, beside its qvedit.exe.
  const std::filesystem::path tests =
      std::filesystem::path(QVEDIT_WINDOWS_PROGRAM).parent_path() / "tests" / "qvedit_tests.exe";
  if (!std::filesystem::exists(tests)) {
    GTEST_SKIP() << "no " << tests;
  }
  TempDir dir;
  PtySession s(dir.path(), {QVEDIT_WINE_RUN, QVEDIT_WINE_PREFIX, tests.string(),
                            "--gtest_filter=ConsoleSizeEvents.*", "--gtest_color=no"});
  EXPECT_EQ(0, s.waitForExit(kWineTimeout));
  EXPECT_TRUE(s.waitForText("[       OK ] ConsoleSizeEvents.", std::chrono::milliseconds(0)))
      << "run, not skipped";
}

}  // namespace
}  // namespace qv::test
