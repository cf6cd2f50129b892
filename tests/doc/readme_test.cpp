// The README's commands and its sample session, run as a reader would run them: qvedit
// installed into a prefix of its own and on the PATH, in a demo workspace. The commands are
// the README's fenced `sh` blocks; the commands that change the system itself (apt, an
// install into ~/.local) are indented blocks, and the Windows ones are `bat` and `powershell`.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/count_of.h"
#include "support/pipe_run.h"
#include "support/temp_dir.h"
#include "support/workspace.h"

namespace qv::test {
namespace {

struct CodeBlock {
  std::string section;   // the "## " heading it stands under
  std::string language;  // what follows the opening fence
  std::string text;
};

std::vector<CodeBlock> fencedBlocks() {
  std::ifstream in(QVEDIT_README);
  std::vector<CodeBlock> blocks;
  std::string section;
  bool inBlock = false;
  for (std::string line; std::getline(in, line);) {
    if (inBlock) {
      if (line == "```") {
        inBlock = false;
      } else {
        blocks.back().text += line + "\n";
      }
    } else if (line.rfind("```", 0) == 0) {
      blocks.push_back({section, line.substr(3), ""});
      inBlock = true;
    } else if (line.rfind("## ", 0) == 0) {
      section = line.substr(3);
    }
  }
  return blocks;
}

std::vector<std::string> blocksOf(const std::string& section, const std::string& language) {
  std::vector<std::string> texts;
  for (const CodeBlock& block : fencedBlocks()) {
    if (block.section == section && block.language == language) {
      texts.push_back(block.text);
    }
  }
  return texts;
}

// The sections whose commands a test below runs, in the README's order.
const char* const kFirstRun = "A first run in a minute";
const std::vector<std::string> kRecipeSections = {"The data files", "Recipes", "Scripting qvedit"};

void makeDemo(const TempDir& dir) {
  const std::string generate =
      std::string("'") + QVEDIT_MAKE_DEMO + "' '" + dir.path().string() + "' >/dev/null";
  ASSERT_EQ(0, std::system(generate.c_str()));
}

// qvedit as the README's reader has it: installed from this build into a prefix, once.
const std::filesystem::path& installedBin() {
  static const TempDir prefix;
  static const std::filesystem::path bin = [] {
    const std::string install = "cmake --install '" + std::string(QVEDIT_BUILD_DIR) +
                                "' --prefix '" + prefix.path().string() + "' >/dev/null";
    EXPECT_EQ(0, std::system(install.c_str()));
    return prefix.path() / "bin";
  }();
  return bin;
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

PipeRunResult runScript(const std::filesystem::path& dir, const std::string& script,
                        const std::string& input = "") {
  return runPiped(dir, input, std::chrono::seconds(120),
                  {"/bin/bash", "-euo", "pipefail", "-c",
                   "export PATH='" + installedBin().string() + "':\"$PATH\"\n" + script});
}

TEST(Readme, EveryShellBlockIsRunByATest) {
  std::set<std::string> tested(kRecipeSections.begin(), kRecipeSections.end());
  tested.insert(kFirstRun);
  for (const CodeBlock& block : fencedBlocks()) {
    if (block.language == "sh") {
      EXPECT_EQ(1u, tested.count(block.section))
          << "no test runs the commands of \"" << block.section << "\":\n"
          << block.text;
    }
  }
}

TEST(Readme, NamesThisVersionEverywhere) {
  std::ifstream in(QVEDIT_README);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  const std::regex named("qvedit[ _-]([0-9]+\\.[0-9]+\\.[0-9]+)");
  int found = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), named);
       it != std::sregex_iterator(); ++it, ++found) {
    EXPECT_EQ(QVEDIT_VERSION, (*it)[1].str()) << (*it)[0].str();
  }
  EXPECT_GE(found, 3) << "the package, the zip and --version name the version";
}

TEST(Readme, TheSampleSessionIsTheTranscriptLessItsTrailingBlanks) {
  const std::vector<std::string> samples = blocksOf(kFirstRun, "text");
  ASSERT_EQ(1u, samples.size());
  TempDir dir;
  makeDemo(dir);
  const PipeRunResult run = runPiped(dir.path(), "r\n\n1\nn\nn\nn\nn\n");
  EXPECT_EQ(0, run.exitStatus);
  EXPECT_EQ(withoutTrailingBlanks(run.output), samples.front());
}

// The first run's commands with the keys it names piped in, in a home of the test's own.
TEST(Readme, TheFirstRunShowsTheSampleSession) {
  const std::vector<std::string> commands = blocksOf(kFirstRun, "sh");
  ASSERT_EQ(1u, commands.size());
  if (!std::filesystem::exists(installedBin() / "qvedit-demo")) {
    GTEST_SKIP() << "this build installs no qvedit-demo";
  }
  TempDir home;
  const PipeRunResult run =
      runScript(home.path(), "export HOME='" + home.path().string() + "'\n" + commands.front(),
                "r\n\n1\nn\nn\nn\nn\n");
  EXPECT_EQ(0, run.exitStatus) << run.errors;
  const std::string sample = blocksOf(kFirstRun, "text").front();
  const std::string shown = withoutTrailingBlanks(run.output);
  ASSERT_GE(shown.size(), sample.size()) << shown;
  EXPECT_EQ(sample, shown.substr(shown.size() - sample.size()));
}

std::string recipeScript() {
  std::string script;
  for (const std::string& section : kRecipeSections) {
    for (const std::string& block : blocksOf(section, "sh")) {
      script += block;
    }
  }
  return script;
}

// Every recipe and scripting example, in order, as one script on a demo workspace whose
// levels.dat lost its CRs. The script prints what it finds; the test reads that and the files.
TEST(Readme, TheRecipesWorkOnTheDemo) {
  TempDir dir;
  makeDemo(dir);
  const std::string levels = dir.read("levels.dat");
  const std::string rom = dir.read("quorvane.nes");
  std::string withoutCr = levels;
  withoutCr.erase(std::remove(withoutCr.begin(), withoutCr.end(), '\r'), withoutCr.end());
  dir.write("levels.dat", withoutCr);

  const PipeRunResult run = runScript(dir.path(), recipeScript());
  const std::string& out = run.output;
  ASSERT_EQ(0, run.exitStatus) << out << run.errors;
  EXPECT_EQ("", run.errors);
  const auto shows = [&](const std::string& text) { return out.find(text) != std::string::npos; };

  // The data files: a levels.dat made by hand, which qvedit reads; the CRs put back.
  std::istringstream demoLevels(levels);
  std::vector<std::size_t> offsets;
  for (std::string line; std::getline(demoLevels, line);) {
    offsets.push_back(std::stoul(line));
  }
  ASSERT_EQ(98u, offsets.size());
  std::string made;
  for (std::size_t k = 0; k < 98; ++k) {
    made += std::to_string(k == 0 || k == 2 ? offsets[k] : 0) + "\r\n";
  }
  EXPECT_EQ(made, dir.read("mine/levels.dat")) << "the README's found.txt is not the demo's";
  const PipeRunResult level3 = runPiped(dir.path(), "r\n\n3\nn\nn\nn\nn\n");
  const std::size_t at = level3.output.find(" time limit");
  ASSERT_NE(std::string::npos, at);
  EXPECT_TRUE(shows(level3.output.substr(at, level3.output.find('\n', at) - at + 1))) << out;
  EXPECT_TRUE(shows("levels.dat: 98 lines without CR\n")) << out;
  EXPECT_TRUE(shows("qvobj2.dat: 0 lines without CR\n")) << out;
  EXPECT_EQ(levels, dir.read("levels.dat")) << "the CRs were not put back as they were";

  // The located levels in decimal and hex, level 5's record and its dump in hex.
  const std::string located = dir.read("located.txt");
  EXPECT_EQ(12, std::count(located.begin(), located.end(), '\n')) << located;
  EXPECT_NE(std::string::npos, located.find("5 29200 0x7210\n")) << located;
  EXPECT_TRUE(shows("00007210: b400 0601 01")) << out;
  EXPECT_TRUE(shows("007210 b4 00 06 01 01")) << out;
  EXPECT_TRUE(
      shows("00000000: 5a55 4e4b 204c 4556 454c 2044 554d 5021  ZUNK LEVEL DUMP!\n"
            "00000010: b400 0601 01"))
      << out;

  // Every located level exported, none reported as failing.
  for (int level = 1; level <= 12; ++level) {
    EXPECT_TRUE(dir.exists("level" + std::to_string(level) + ".ono")) << level;
    EXPECT_FALSE(shows("level " + std::to_string(level) + ": ")) << out;
  }

  // The changed time limit, seen in hex, and nothing else: the dump is the whole record. Put
  // back from the dump, the image is the backup.
  EXPECT_TRUE(
      shows("record offset 0x000: dump b4, ROM e7\n"
            "record offset 0x001: dump 00, ROM 03\n"))
      << out;
  EXPECT_EQ(2u, countOf(out, "record offset 0x")) << out;
  EXPECT_EQ(2, [&] {
    int found = 0;
    for (std::size_t next = out.find("the ROM image is as it was"); next != std::string::npos;
         next = out.find("the ROM image is as it was", next + 1)) {
      ++found;
    }
    return found;
  }()) << out;

  // The scripting examples: level 2's time limit is 600 and nothing else of the image moved.
  std::string expected = rom;
  expected[offsets[1]] = 0x58;
  expected[offsets[1] + 1] = 0x02;
  EXPECT_TRUE(expected == dir.read("quorvane.nes")) << "the image differs beyond level 2's time";
  EXPECT_NE(std::string::npos, dir.read("level1.txt").find(" time limit 300 \n"));
  EXPECT_NE(std::string::npos, dir.read("level2.txt").find(" time limit 600 \n"));
  EXPECT_NE(std::string::npos, dir.read("castle5.txt").find(" time limit 180 \n"));
  EXPECT_TRUE(shows("level 2 changed\n")) << out;
  EXPECT_TRUE(shows(
      "status 255\nqvedit: error code 62: Input past end of file at prompt \"change time\"\n"))
      << out;
}

// The recipe that lists the located levels, on a level index written every way qvedit reads
// one (a byte-order mark, empty lines, commas, blanks, LF and CR alone), agrees with what
// qvedit itself finds for each of the 98 levels: located or not, and which record.
TEST(Readme, TheLocatedLevelsAreTheLevelsQveditLocates) {
  std::string recipe;
  for (const std::string& block : blocksOf("Recipes", "sh")) {
    if (block.find("> located.txt") != std::string::npos) {
      recipe = block;
    }
  }
  ASSERT_FALSE(recipe.empty()) << "no recipe writes located.txt";
  Workspace ws;
  ws.writeFiles();
  // Items 1 to 98 name records of levels 1 to 12 in a shuffled order, or none.
  std::vector<std::string> items;
  for (int k = 1; k <= 98; ++k) {
    items.push_back(k % 3 == 0 ? "0" : std::to_string(RomImage::offsetOf(1 + (k * 5) % 12)));
  }
  std::string levels = "\xEF\xBB\xBF";
  for (std::size_t i = 0; i < items.size(); ++i) {
    switch (i % 7) {
      case 0:
        levels += items[i] + "\r\n";
        break;
      case 1:
        levels += "\r\n";  // an empty line is an item of its own
        levels += items[i] + "\n";
        break;
      case 2:
        levels += "  " + items[i] + " ,";  // a comma ends an item, blanks around it too
        break;
      case 3:
        levels += items[i] + "\r";
        break;
      case 4:
        levels += items[i] + " ";  // blanks between two numbers part them
        break;
      case 5:
        levels += items[i] + " \r\n\n";
        break;
      default:
        levels += items[i] + ",\r\n";
        break;
    }
  }
  ws.dir.write(kLevelIndexName, levels);
  const PipeRunResult listed =
      runScript(ws.dir.path(), recipe.substr(0, recipe.find("cat located.txt")));
  ASSERT_EQ(0, listed.exitStatus) << listed.errors;
  std::map<int, std::size_t> located;
  std::istringstream lines(ws.dir.read("located.txt"));
  int level = 0;
  std::size_t offset = 0;
  std::string hex;
  while (lines >> level >> offset >> hex) {
    located[level] = offset;
    std::ostringstream inHex;
    inHex << "0x" << std::hex << offset;
    EXPECT_EQ(inHex.str(), hex) << level;
  }
  for (int k = 1; k <= 98; ++k) {
    const PipeRunResult run =
        runPiped(ws.dir.path(), "r\n\n" + std::to_string(k) + "\nn\nn\nn\nn\n");
    const std::size_t at = run.output.find(" time limit ");
    if (at == std::string::npos) {
      EXPECT_NE(std::string::npos, run.output.find("has not been found yet")) << k;
      EXPECT_EQ(0u, located.count(k)) << "level " << k << " is not located";
      continue;
    }
    // The standard record of level j has the time limit 300 + j.
    const int recordOf = std::stoi(run.output.substr(at + 12)) - 300;
    ASSERT_EQ(1u, located.count(k)) << "level " << k << " is located";
    EXPECT_EQ(RomImage::offsetOf(recordOf), located[k]) << "level " << k;
  }
}

}  // namespace
}  // namespace qv::test
