// The libraries the built program has the system load at every start: the C library alone,
// so that a short run maps as few pages as it can (the C++ runtime is linked in, and the sound
// library is loaded at the first tone only).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/pipe_run.h"
#include "support/temp_dir.h"

namespace qv::test {
namespace {

TEST(ProgramLibraries, OnlyTheCLibraryIsLoadedAtTheStart) {
#if !QVEDIT_PROGRAM_LINKS_C_ONLY
  GTEST_SKIP() << QVEDIT_PROGRAM_LINKS_OTHERS_BECAUSE;
#endif
  TempDir dir;
  // The dynamic loader lists what it loads for the program, and stops before running it.
  const PipeRunResult run = runPiped(dir.path(), "", std::chrono::milliseconds{10000},
                                     {"/usr/bin/env", "LD_TRACE_LOADED_OBJECTS=1", QVEDIT_BINARY});
  ASSERT_EQ(0, run.exitStatus) << run.errors;
  std::vector<std::string> others;
  std::istringstream lines(run.output);
  std::string name;
  std::string rest;
  while (lines >> name && std::getline(lines, rest)) {
    const bool system = name == "libc.so.6" || name.find("ld-linux") != std::string::npos ||
                        name.starts_with("linux-vdso") || name.starts_with("linux-gate");
    if (!system) {
      others.push_back(name);
    }
  }
  EXPECT_NE(std::string::npos, run.output.find("libc.so.6")) << run.output;
  EXPECT_TRUE(others.empty()) << run.output;
}

}  // namespace
}  // namespace qv::test
