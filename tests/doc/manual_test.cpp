#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace qv {
namespace {

// Everything a command writes to its output and error output.
std::string outputOf(const std::string& command) {
  std::string output;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) {
    return "cannot run: " + command;
  }
  char chunk[4096];
  std::size_t got = 0;
  while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) {
    output.append(chunk, got);
  }
  pclose(pipe);
  return output;
}

TEST(Manual, FormatsWithoutWarnings) {
  if (system("command -v groff >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "groff is not installed (tools/install-deps installs it)";
  }
  const std::string manual = QVEDIT_MANUAL;
  EXPECT_EQ("", outputOf("groff -man -t -ww -z -Tutf8 '" + manual + "'"));
  const std::string page = outputOf("groff -man -t -Tutf8 -P-c -P-b -P-u '" + manual + "'");
  for (const char* section : {"THE DIALOGUE", "FILES", "DATA FILES", "LEVEL DUMPS",
                              "THE LINE EDITOR", "END OF INPUT", "BREAK", "EXIT STATUS"}) {
    EXPECT_NE(std::string::npos, page.find(section)) << section;
  }
}

TEST(Manual, IsInstalledWithTheProgram) {
  char pattern[] = "/tmp/qvedit-install-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(pattern));
  const std::string prefix = pattern;
  outputOf("cmake --install '" + std::string(QVEDIT_BUILD_DIR) + "' --prefix '" + prefix + "'");
  EXPECT_EQ(0, access((prefix + "/bin/qvedit").c_str(), X_OK));
  EXPECT_EQ(0, access((prefix + "/share/man/man1/qvedit.1").c_str(), R_OK));
  EXPECT_EQ(0, system(("rm -rf '" + prefix + "'").c_str()));
}

}  // namespace
}  // namespace qv
