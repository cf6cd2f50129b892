#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/pipe_run.h"
#include "support/temp_dir.h"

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

// The example commands of the page: each block between .nf and .fi of EXAMPLES, its roff
// escapes undone.
std::string exampleScript() {
  std::istringstream page(fileText(QVEDIT_MANUAL));
  std::string script;
  bool inExamples = false;
  bool inBlock = false;
  for (std::string line; std::getline(page, line);) {
    if (line.rfind(".SH ", 0) == 0) {
      inExamples = line == ".SH EXAMPLES";
    } else if (inExamples && line == ".nf") {
      inBlock = true;
    } else if (inExamples && line == ".fi") {
      inBlock = false;
    } else if (inBlock && line[0] != '.') {
      for (const auto& [escape, text] :
           {std::pair<std::string, std::string>{"\\(aq", "'"}, {"\\-", "-"}, {"\\e", "\\"}}) {
        for (std::size_t at = line.find(escape); at != std::string::npos;
             at = line.find(escape, at + text.size())) {
          line.replace(at, escape.size(), text);
        }
      }
      script += line + "\n";
    }
  }
  return script;
}

// The examples, run after an install into a prefix of their own, on the demo workspace.
TEST(Manual, TheExamplesWorkAfterAnInstall) {
  const std::string script = exampleScript();
  ASSERT_NE(std::string::npos, script.find("for n in")) << script;
  test::TempDir prefix;
  outputOf("cmake --install '" + std::string(QVEDIT_BUILD_DIR) + "' --prefix '" +
           prefix.path().string() + "'");
  test::TempDir dir;
  ASSERT_EQ(
      0, system(("'" + std::string(QVEDIT_MAKE_DEMO) + "' '" + dir.path().string() + "' >/dev/null")
                    .c_str()));
  const std::string rom = dir.read("quorvane.nes");
  const test::PipeRunResult run =
      test::runPiped(dir.path(), "", std::chrono::seconds(120),
                     {"/bin/bash", "-euo", "pipefail", "-c",
                      "export PATH='" + prefix.path().string() + "/bin':$PATH\n" + script});
  ASSERT_EQ(0, run.exitStatus) << script << run.output << run.errors;
  EXPECT_EQ("", run.errors);
  EXPECT_EQ(rom, dir.read("quorvane.nes.bak"));
  EXPECT_NE(rom, dir.read("quorvane.nes"));
  EXPECT_NE(std::string::npos, run.output.find("success!\n")) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("\n time limit 300 \n")) << run.output;
  EXPECT_TRUE(dir.exists("castle5.ono"));
  for (int level = 1; level <= 12; ++level) {
    const std::string transcript = dir.read("level" + std::to_string(level) + ".txt");
    EXPECT_NE(std::string::npos, transcript.find(" time limit ")) << level;
    EXPECT_EQ(std::string::npos, transcript.find("ERROR")) << level << transcript;
  }
  EXPECT_NE(std::string::npos, dir.read("level2.txt").find(" time limit 600 \n"));
}

}  // namespace
}  // namespace qv
