#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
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

// mandoc's lint also checks what groff lets pass: the date, line lengths, section order.
TEST(Manual, PassesMandocsLint) {
  if (system("command -v mandoc >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "mandoc is not installed (tools/install-deps installs it)";
  }
  EXPECT_EQ("", outputOf("mandoc -Tlint -W style '" + std::string(QVEDIT_MANUAL) + "'"));
}

std::string fileText(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The version is written once, in CMakeLists.txt's project(); the page and the README show it.
TEST(Manual, TitleLineAndReadmeCarryTheProjectsVersion) {
  const std::string page = fileText(QVEDIT_MANUAL);
  EXPECT_EQ(0u, page.find("'\\\" t\n.TH QVEDIT 1 " QVEDIT_RELEASE_DATE " \"qvedit " QVEDIT_VERSION
                          "\" \"User Commands\"\n"))
      << page.substr(0, 120);
  EXPECT_NE(std::string::npos, fileText(QVEDIT_README).find("qvedit " QVEDIT_VERSION))
      << "README.md does not name qvedit " QVEDIT_VERSION;
}

TEST(Manual, IsInstalledWithTheProgram) {
  char pattern[] = "/tmp/qvedit-install-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(pattern));
  const std::string prefix = pattern;
  outputOf("cmake --install '" + std::string(QVEDIT_BUILD_DIR) + "' --prefix '" + prefix + "'");
  EXPECT_EQ(0, access((prefix + "/bin/qvedit").c_str(), X_OK));
  EXPECT_EQ(0, access((prefix + "/share/man/man1/qvedit.1.gz").c_str(), R_OK));
  EXPECT_EQ(0, access((prefix + "/share/doc/qvedit/copyright").c_str(), R_OK));
  EXPECT_EQ(0, system(("rm -rf '" + prefix + "'").c_str()));
}

}  // namespace
}  // namespace qv
