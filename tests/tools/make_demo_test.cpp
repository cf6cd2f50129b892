// The demo workspace must be read by qvedit exactly as designed, so these tests read its files
// by the item syntax on their own, and once more through qvedit's own file services.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "files/item_file.h"
#include "files/open_files.h"
#include "support/pipe_run.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

constexpr std::size_t kRecordLength = 347;
constexpr std::size_t kImageHeaderLength = 16;

struct DemoObject {
  std::string name;
  int foreground = 0;
  int background = 0;
  std::string glyph;
};

int runGenerator(const std::string& dir) {
  const std::string command = std::string("'") + QVEDIT_MAKE_DEMO + "' '" + dir + "' 2>/dev/null";
  return std::system(command.c_str());
}

// The lines of a data file; every line must end with a carriage return and a line feed.
std::vector<std::string> crlfLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "last line has no CR LF: " << bytes.substr(start);
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Splits a line into its items: a quoted item runs to the next quote and must be followed by
// a comma or the line end; an unquoted one runs to the next comma and must not have blanks at
// either end, which the reader would drop.
std::vector<std::string> itemsOf(const std::string& line) {
  std::vector<std::string> items;
  std::size_t at = 0;
  while (true) {
    std::string item;
    if (at < line.size() && line[at] == '"') {
      const std::size_t close = line.find('"', at + 1);
      if (close == std::string::npos) {
        ADD_FAILURE() << "unclosed quote in: " << line;
        return items;
      }
      item = line.substr(at + 1, close - at - 1);
      at = close + 1;
      if (at < line.size() && line[at] != ',') {
        ADD_FAILURE() << "text after a closing quote in: " << line;
        return items;
      }
    } else {
      const std::size_t comma = line.find(',', at);
      item = line.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
      at = comma == std::string::npos ? line.size() : comma;
      const bool loosesBlanks =
          !item.empty() && (item.front() == ' ' || item.front() == '\t' || item.back() == ' ');
      EXPECT_FALSE(loosesBlanks) << "unquoted item with blanks at an end in: " << line;
    }
    items.push_back(item);
    if (at >= line.size()) {
      return items;
    }
    ++at;
  }
}

int wholeNumberOf(const std::string& item) {
  EXPECT_FALSE(item.empty());
  for (char c : item) {
    EXPECT_TRUE(c >= '0' && c <= '9') << "not a whole number: " << item;
  }
  return item.empty() ? -1 : std::atoi(item.c_str());
}

class DemoWorkspace : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, runGenerator(dir_.path().string()));
    objectFile_ = dir_.read("qvobj2.dat");
    levelIndexFile_ = dir_.read("levels.dat");
    image_ = dir_.read("quorvane.nes");
    for (const std::string& line : crlfLines(objectFile_)) {
      const std::vector<std::string> items = itemsOf(line);
      ASSERT_EQ(4u, items.size()) << line;
      objects_.push_back({items[0], wholeNumberOf(items[1]), wholeNumberOf(items[2]), items[3]});
    }
    for (const std::string& line : crlfLines(levelIndexFile_)) {
      offsets_.push_back(static_cast<std::size_t>(wholeNumberOf(line)));
    }
  }

  // The slot (map byte value) of the first object whose name holds the word, 0 if none.
  int slotNamed(const std::string& word) const {
    for (std::size_t k = 0; k < objects_.size(); ++k) {
      if (objects_[k].name.find(word) != std::string::npos) {
        return static_cast<int>(k) + 1;
      }
    }
    return 0;
  }

  test::TempDir dir_;
  std::string objectFile_;
  std::string levelIndexFile_;
  std::string image_;
  std::vector<DemoObject> objects_;
  std::vector<std::size_t> offsets_;
};

TEST_F(DemoWorkspace, ObjectFileHoldsSixtyOneDrawableObjectsInAllSixteenColours) {
  EXPECT_EQ(std::string::npos, objectFile_.find('\x1A')) << "Ctrl-Z ends an item file";
  ASSERT_EQ(61u, objects_.size());
  std::set<int> foregrounds;
  for (const DemoObject& object : objects_) {
    EXPECT_FALSE(object.name.empty());
    EXPECT_EQ(2u, object.glyph.size()) << object.name;
    EXPECT_GE(object.foreground, 0) << object.name;
    EXPECT_LE(object.foreground, 15) << object.name;
    EXPECT_GE(object.background, 0) << object.name;
    EXPECT_LE(object.background, 7) << object.name;
    EXPECT_NE(object.foreground, object.background) << object.name << " is invisible";
    foregrounds.insert(object.foreground);
  }
  EXPECT_EQ(16u, foregrounds.size());
}

TEST_F(DemoWorkspace, LevelsLieInsideTheImageAndMatchTheirMaps) {
  ASSERT_EQ(98u, offsets_.size());
  ASSERT_GT(image_.size(), kImageHeaderLength);
  EXPECT_EQ(0, image_.compare(0, 4, "NES\x1A"));
  const int player = slotNamed("player");
  ASSERT_NE(0, player);
  std::vector<std::pair<std::size_t, std::size_t>> taken;
  for (std::size_t level = 1; level <= offsets_.size(); ++level) {
    const std::size_t offset = offsets_[level - 1];
    if (offset == 0) {
      continue;
    }
    SCOPED_TRACE("level " + std::to_string(level));
    ASSERT_GE(offset, kImageHeaderLength);
    ASSERT_LE(offset + kRecordLength, image_.size());
    for (const auto& [start, end] : taken) {
      EXPECT_TRUE(offset + kRecordLength <= start || offset >= end) << "records overlap";
    }
    taken.emplace_back(offset, offset + kRecordLength);

    const auto byteAt = [&](std::size_t k) {
      return static_cast<unsigned char>(image_[offset + k]);
    };
    const int timeLimit = byteAt(1) * 256 + byteAt(0);
    const int startX = byteAt(3);
    const int startY = byteAt(4);
    EXPECT_GT(timeLimit, 0);
    ASSERT_LT(startX, 30);
    ASSERT_LT(startY, 11);
    int players = 0;
    int crystals = 0;
    ASSERT_LE(byteAt(15), 61);
    for (std::size_t k = 16; k <= 345; ++k) {
      const int object = byteAt(k);
      ASSERT_LE(object, 61) << "record offset " << k;
      players += object == player ? 1 : 0;
      crystals += object != 0 && objects_[static_cast<std::size_t>(object) - 1].name.find(
                                     "crystal") != std::string::npos;
    }
    EXPECT_EQ(player, byteAt(16 + 30 * static_cast<std::size_t>(startY) +
                             static_cast<std::size_t>(startX)));
    EXPECT_EQ(1, players);
    EXPECT_LE(byteAt(2), crystals) << "more crystals required than the map holds";
  }
  EXPECT_GE(taken.size(), 10u);
  EXPECT_NE(0u, offsets_[0]) << "level 1, the one the README shows, is not located";
}

TEST_F(DemoWorkspace, QveditReadsTheItemsAsWritten) {
  test::WorkingDirectory inside(dir_.path());
  OpenFiles files;
  ItemFile items(files);
  ASSERT_EQ(Failure::none, items.open("qvobj2.dat"));
  for (const DemoObject& object : objects_) {
    SCOPED_TRACE(object.name);
    EXPECT_EQ(object.name, items.readText().value);
    EXPECT_EQ(static_cast<Real>(object.foreground), items.readNumber().value);
    EXPECT_EQ(static_cast<Real>(object.background), items.readNumber().value);
    EXPECT_EQ(object.glyph, items.readText().value);
  }
  items.close();
  ASSERT_EQ(Failure::none, items.open("levels.dat"));
  for (std::size_t offset : offsets_) {
    EXPECT_EQ(static_cast<Real>(offset), items.readNumber().value);
  }
  EXPECT_EQ(Failure::inputPastEndOfFile, items.readNumber().failure);
}

// A workspace the user already has is theirs: only --force writes over it, and then only the
// three files, each with the same bytes as a fresh one.
TEST(DemoGenerator, RefusesADirectoryThatHoldsAnythingUnlessForced) {
  test::TempDir dir;
  ASSERT_EQ(0, runGenerator(dir.path().string()));
  const std::string first = dir.read("quorvane.nes") + dir.read("qvobj2.dat");
  dir.write("quorvane.nes", "changed by the user");
  dir.write("notes.txt", "the user's own");
  const test::PipeRunResult refused =
      test::runPiped(dir.path(), "", std::chrono::seconds(10), {QVEDIT_MAKE_DEMO, "."});
  EXPECT_EQ(1, refused.exitStatus);
  EXPECT_NE(std::string::npos, refused.errors.find("is not empty; --force")) << refused.errors;
  EXPECT_EQ("changed by the user", dir.read("quorvane.nes"));

  const test::PipeRunResult forced =
      test::runPiped(dir.path(), "", std::chrono::seconds(10), {QVEDIT_MAKE_DEMO, "--force", "."});
  EXPECT_EQ(0, forced.exitStatus) << forced.errors;
  EXPECT_NE(std::string::npos, forced.output.find("cd . && qvedit\n")) << forced.output;
  EXPECT_EQ(first, dir.read("quorvane.nes") + dir.read("qvobj2.dat"));
  EXPECT_EQ("the user's own", dir.read("notes.txt"));

  dir.write("plain", "a file, not a directory");
  EXPECT_NE(0, runGenerator(dir.file("plain") + "/demo"));
}

// The hint's command works as written in a shell, whatever the folder is called.
TEST(DemoGenerator, TheHintQuotesAFolderTheShellWouldSplit) {
  test::TempDir dir;
  const struct {
    const char* folder;
    const char* hint;
  } kFolders[] = {
      {"demo", "  cd demo && qvedit\n"},
      {"my demo", "  cd 'my demo' && qvedit\n"},
      {"it's", "  cd 'it'\\''s' && qvedit\n"},
  };
  for (const auto& folder : kFolders) {
    const test::PipeRunResult run =
        test::runPiped(dir.path(), "", std::chrono::seconds(10), {QVEDIT_MAKE_DEMO, folder.folder});
    EXPECT_EQ(0, run.exitStatus) << folder.folder << ": " << run.errors;
    EXPECT_NE(std::string::npos, run.output.find(folder.hint)) << run.output;
  }
}

// No argument is ever taken for a directory to write into but the one it names: an option
// the generator does not know is refused with the usage, nothing written anywhere.
TEST(DemoGenerator, AnswersItsOptionsAndWritesNothingForAWrongArgument) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string output;  // the start of the standard output
    std::string errors;  // a part of the standard error
  };
  const std::vector<Case> cases = {
      {{"--help"}, 0, "usage: qvedit-demo [--force] DIRECTORY\n", ""},
      {{"--version"}, 0, "qvedit-demo " QVEDIT_VERSION "\n", ""},
      {{"--help", "ws"}, 0, "usage: ", ""},
      {{}, 2, "", "usage: qvedit-demo"},
      {{"--frce", "ws"}, 2, "", "qvedit-demo: unknown option --frce\nusage: "},
      {{"-h"}, 0, "usage: qvedit-demo [--force] DIRECTORY\n", ""},
      {{"-x"}, 2, "", "unknown option -x"},
      {{"ws", "other"}, 2, "", "one DIRECTORY only"},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    std::vector<std::string> command = {QVEDIT_MAKE_DEMO};
    command.insert(command.end(), c.arguments.begin(), c.arguments.end());
    const test::PipeRunResult run =
        test::runPiped(dir.path(), "", std::chrono::seconds(10), command);
    const std::string what = c.arguments.empty() ? "(none)" : c.arguments.front();
    EXPECT_EQ(c.status, run.exitStatus) << what;
    EXPECT_EQ(0u, run.output.find(c.output)) << what << ": " << run.output;
    EXPECT_NE(std::string::npos, run.errors.find(c.errors)) << what << ": " << run.errors;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << what << " wrote into the directory";
  }
  // "--" ends the options: a directory may be named like one.
  test::TempDir dir;
  const test::PipeRunResult run =
      test::runPiped(dir.path(), "", std::chrono::seconds(10), {QVEDIT_MAKE_DEMO, "--", "--help"});
  EXPECT_EQ(0, run.exitStatus) << run.errors;
  EXPECT_TRUE(dir.exists("--help/quorvane.nes"));
}

}  // namespace
}  // namespace qv
