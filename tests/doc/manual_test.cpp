#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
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

// qvedit-demo's page, built beside qvedit's.
std::string demoManual() {
  return (std::filesystem::path(QVEDIT_MANUAL).parent_path() / "qvedit-demo.1").string();
}

TEST(Manual, FormatsWithoutWarnings) {
  if (system("command -v groff >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "groff is not installed (tools/install-deps installs it)";
  }
  const std::string manual = QVEDIT_MANUAL;
  EXPECT_EQ("", outputOf("groff -man -t -ww -z -Tutf8 '" + manual + "'"));
  EXPECT_EQ("", outputOf("groff -man -ww -z -Tutf8 '" + demoManual() + "'"));
  const std::string page = outputOf("groff -man -t -Tutf8 -P-c -P-b -P-u '" + manual + "'");
  for (const char* section : {"OPTIONS", "THE DIALOGUE", "FILES", "DATA FILES", "LEVEL DUMPS",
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
  EXPECT_EQ("", outputOf("mandoc -Tlint -W style '" + demoManual() + "'"));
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

// Installs the build into prefix and gives what cmake said. The install writes its list of
// files into the build tree (install_manifest.txt), so two tests that install at once would
// write it together: the lock beside it lets one at a time.
std::string installInto(const std::filesystem::path& prefix) {
  const std::string lockName = std::string(QVEDIT_BUILD_DIR) + "/test-install.lock";
  const int lock = open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock < 0 || flock(lock, LOCK_EX) != 0) {
    ADD_FAILURE() << "cannot lock " << lockName;
  }
  const std::string said = outputOf("cmake --install '" + std::string(QVEDIT_BUILD_DIR) +
                                    "' --prefix '" + prefix.string() + "'");
  if (lock >= 0) {
    close(lock);
  }
  return said;
}

// What a plain install holds: the two programs, their manual pages and the news. The Debian
// documents are the package's alone (a distribution writes its own).
TEST(Manual, IsInstalledWithTheProgram) {
  test::TempDir prefix;
  const std::string said = installInto(prefix.path());
  const std::string at = prefix.path().string();
  for (const char* program : {"/bin/qvedit", "/bin/qvedit-demo"}) {
    EXPECT_EQ(0, access((at + program).c_str(), X_OK)) << program << "\n" << said;
  }
  for (const char* file : {"/share/man/man1/qvedit.1.gz", "/share/man/man1/qvedit-demo.1.gz",
                           "/share/doc/qvedit/NEWS.md"}) {
    EXPECT_EQ(0, access((at + file).c_str(), R_OK)) << file << "\n" << said;
  }
  for (const char* file : {"/share/doc/qvedit/copyright", "/share/doc/qvedit/changelog.gz"}) {
    EXPECT_NE(0, access((at + file).c_str(), F_OK)) << file << " is the package's alone";
  }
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
  installInto(prefix.path());
  test::TempDir dir;
  // The installed generator: a newcomer with only the package has it too.
  ASSERT_EQ(0, system(("'" + prefix.path().string() + "/bin/qvedit-demo' --force '" +
                       dir.path().string() + "' >/dev/null")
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
