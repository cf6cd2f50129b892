// The README's commands and its sample session, run against the demo workspace.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/pipe_run.h"
#include "support/temp_dir.h"

namespace qv::test {
namespace {

std::vector<std::string> readmeLines() {
  std::ifstream in(QVEDIT_README);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// The code blocks (lines indented by four blanks) of the README's section with that heading,
// up to the next heading of its level, each without its indent.
std::vector<std::string> codeBlocks(const std::string& heading) {
  const std::vector<std::string> lines = readmeLines();
  std::vector<std::string> blocks;
  bool inSection = false;
  bool inBlock = false;
  for (const std::string& line : lines) {
    if (line.rfind("## ", 0) == 0) {
      inSection = line == "## " + heading;
      inBlock = false;
      continue;
    }
    if (!inSection) {
      continue;
    }
    if (line.rfind("    ", 0) == 0) {
      if (!inBlock) {
        blocks.emplace_back();
      }
      blocks.back() += line.substr(4) + "\n";
      inBlock = true;
    } else if (!line.empty() || !inBlock) {
      inBlock = false;
    } else {
      blocks.back() += "\n";  // an empty line inside a block
    }
  }
  return blocks;
}

void makeDemo(const TempDir& dir) {
  const std::string generate =
      std::string("'") + QVEDIT_MAKE_DEMO + "' '" + dir.path().string() + "' >/dev/null";
  ASSERT_EQ(0, std::system(generate.c_str()));
}

std::string withoutTrailingBlanks(const std::string& text) {
  std::istringstream in(text);
  std::string out;
  for (std::string line; std::getline(in, line);) {
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + "\n";
  }
  return out;
}

TEST(Readme, TheSampleSessionIsTheTranscriptLessItsTrailingBlanks) {
  const std::vector<std::string> blocks = codeBlocks("A session");
  ASSERT_FALSE(blocks.empty());
  TempDir dir;
  makeDemo(dir);
  const PipeRunResult run = runPiped(dir.path(), "r\n\n1\nn\nn\nn\nn\n");
  EXPECT_EQ(0, run.exitStatus);
  std::string sample = blocks.front();
  sample.erase(sample.find_last_not_of('\n') + 1);
  std::string transcript = withoutTrailingBlanks(run.output);
  transcript.erase(transcript.find_last_not_of('\n') + 1);
  EXPECT_EQ(transcript, sample);
}

// Every command of the section for ROM hackers, in order, as one script on a demo workspace
// whose levels.dat lost its CRs, with the built qvedit on the PATH as an installed one would
// be. The script's own checks print what they find; the test reads that and the files.
TEST(Readme, TheRomHackersCommandsWorkOnTheDemo) {
  const std::vector<std::string> blocks = codeBlocks("For ROM hackers");
  ASSERT_GE(blocks.size(), 6u);
  TempDir dir;
  makeDemo(dir);
  const std::string levels = dir.read("levels.dat");
  const std::string rom = dir.read("quorvane.nes");
  std::string withoutCr;
  for (const char c : levels) {
    if (c != '\r') {
      withoutCr += c;
    }
  }
  dir.write("levels.dat", withoutCr);

  std::string script =
      "export PATH=\"" + std::filesystem::path(QVEDIT_BINARY).parent_path().string() + ":$PATH\"\n";
  for (const std::string& block : blocks) {
    script += block;
  }
  const PipeRunResult run = runPiped(dir.path(), "", std::chrono::seconds(120),
                                     {"/bin/bash", "-euo", "pipefail", "-c", script});
  const std::string& out = run.output;
  ASSERT_EQ(0, run.exitStatus) << out << run.errors;
  EXPECT_EQ("", run.errors);
  EXPECT_NE(std::string::npos, out.find("levels.dat: 98 lines without CR\n")) << out;
  EXPECT_NE(std::string::npos, out.find("qvobj2.dat: 0 lines without CR\n")) << out;
  EXPECT_EQ(levels, dir.read("levels.dat")) << "the CRs were not put back as they were";

  // The twelve located levels listed and exported, none reported as failing.
  const std::string located = dir.read("located.txt");
  EXPECT_EQ(12, std::count(located.begin(), located.end(), '\n')) << located;
  EXPECT_NE(std::string::npos, out.find("\n1 ")) << out;
  for (int level = 1; level <= 12; ++level) {
    const std::string dump = "level" + std::to_string(level) + ".ono";
    ASSERT_TRUE(dir.exists(dump)) << dump;
    EXPECT_EQ(363u, dir.read(dump).size()) << dump;
    EXPECT_EQ(std::string::npos, out.find("level " + std::to_string(level) + ": ")) << out;
  }

  // The change, then cmp -l: the time limit's two bytes (record offsets 0 and 1, now 999:
  // octal 347 and 3) differ, and nothing else, as the dump is the whole record.
  EXPECT_NE(std::string::npos, out.find("success!\n")) << out;
  EXPECT_TRUE(std::regex_search(
      out, std::regex("success!\n *1 +[0-7]+ +347\n *2 +[0-7]+ +3\ncmp: status 1\n")))
      << out;
  // Put back from the dump, the image is the backup again, as the script's last cmp says.
  EXPECT_EQ(2, [&] {
    int found = 0;
    for (std::size_t at = out.find("the ROM image is as it was"); at != std::string::npos;
         at = out.find("the ROM image is as it was", at + 1)) {
      ++found;
    }
    return found;
  }());
  EXPECT_EQ(rom, dir.read("quorvane.nes"));
}

}  // namespace
}  // namespace qv::test
