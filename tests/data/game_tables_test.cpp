#include "data/game_tables.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "base/run_end.h"
#include "support/fake_console.h"
#include "support/faulty_file_system.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using test::FakeConsole;
using test::TempDir;
using test::WorkingDirectory;

std::string objectRecords(int count) {
  std::string file;
  for (int k = 1; k <= count; ++k) {
    file += "obj" + std::to_string(k) + "," + std::to_string(k % 16) + "," + std::to_string(k % 8) +
            ",\"g" + std::to_string(k % 10) + "\"\r\n";
  }
  return file;
}

std::string levelNumbers(int count) {
  std::string file;
  for (int k = 1; k <= count; ++k) {
    file += std::to_string(1000 + k) + "\r\n";
  }
  return file;
}

struct Loaded {
  GameTables tables;
  std::string transcript;
  bool ended = false;
};

// Loads the tables in a workspace of their own; a file given as nullptr is left out, and a
// file named in asDirectory is made a directory.
Loaded load(const char* objects, const char* levels, const char* asDirectory = nullptr,
            platform::FileSystem& fileSystem = platform::systemFileSystem()) {
  TempDir dir;
  if (objects != nullptr) {
    dir.write("qvobj2.dat", objects);
  }
  if (levels != nullptr) {
    dir.write("levels.dat", levels);
  }
  if (asDirectory != nullptr) {
    std::filesystem::create_directory(dir.path() / asDirectory);
  }
  WorkingDirectory cd(dir.path());
  FakeConsole console;
  OpenFiles files(fileSystem);
  ErrorTrap trap(console);
  RunContext run{console, files, trap};
  Loaded loaded;
  try {
    loadGameTables(run, loaded.tables);
  } catch (const RunEnded&) {
    loaded.ended = true;
  }
  loaded.transcript = console.transcript();
  return loaded;
}

std::string reports(int count, int code) {
  std::string all;
  for (int k = 0; k < count; ++k) {
    all += "UNEXPECTED ERROR\nERROR CODE " + std::to_string(code) + " \n";
  }
  return all;
}

// A read of levels.dat that fails (EIO) is reported once and the file is read no further:
// the entries read before it are kept, the others stay not located. The object table is one
// read; the level index, each entry behind 400 blanks, several.
TEST(LoadGameTables, AReadErrorIsReportedOnceAndKeepsWhatWasRead) {
  std::string levels;
  for (int k = 1; k <= 98; ++k) {
    levels += std::string(400, ' ') + std::to_string(1000 + k) + "\r\n";
  }
  test::FaultyFileSystem faulty(
      {test::FaultyFileSystem::failure(platform::FileCall::read, 3, EIO)});
  const Loaded loaded = load(objectRecords(61).c_str(), levels.c_str(), nullptr, faulty);
  ASSERT_TRUE(faulty.struck());
  EXPECT_FALSE(loaded.ended);
  EXPECT_EQ(reports(1, 75), loaded.transcript);
  int kept = 0;
  while (kept < 98 && loaded.tables.levels[static_cast<std::size_t>(kept + 1)] ==
                          static_cast<Real>(1001 + kept)) {
    ++kept;
  }
  EXPECT_GT(kept, 0);
  EXPECT_LT(kept, 98);
  for (int k = kept + 1; k <= 98; ++k) {
    EXPECT_EQ(0, loaded.tables.levels[static_cast<std::size_t>(k)]) << k;
  }
  EXPECT_EQ("obj61", loaded.tables.objects[61].name);
}

// The last entry's CR is the last byte of the reader's first 16 KiB: the look for its LF is
// the read that fails. The entry was whole, and so is the table; nothing is read after it.
TEST(LoadGameTables, AReadErrorBehindTheLastEntryLeavesTheTableWhole) {
  std::string levels = levelNumbers(97);
  levels += std::string(16384 - levels.size() - 5, ' ') + "1098\r\n" + std::string(100, '9');
  test::FaultyFileSystem faulty(
      {test::FaultyFileSystem::failure(platform::FileCall::read, 3, EIO)});
  const Loaded loaded = load(objectRecords(61).c_str(), levels.c_str(), nullptr, faulty);
  ASSERT_TRUE(faulty.struck());
  EXPECT_EQ("", loaded.transcript);
  for (int k = 1; k <= 98; ++k) {
    EXPECT_EQ(static_cast<Real>(1000 + k), loaded.tables.levels[static_cast<std::size_t>(k)]) << k;
  }
}

TEST(LoadGameTables, FillsSlotsOneTo61AndEntriesOneTo98AndReadsNoFurther) {
  const Loaded loaded = load(objectRecords(62).c_str(), levelNumbers(99).c_str());
  EXPECT_EQ("", loaded.transcript);
  const ObjectTable& slots = loaded.tables.objects;
  EXPECT_EQ("obj1", slots[1].name);
  EXPECT_EQ(1, slots[1].foreground);
  EXPECT_EQ(1, slots[1].background);
  EXPECT_EQ("g1", slots[1].glyph);
  EXPECT_EQ("obj61", slots[61].name);
  EXPECT_EQ(13, slots[61].foreground);
  EXPECT_EQ("", slots[62].name) << "a 62nd record was read";
  EXPECT_EQ("", slots[0].name);
  EXPECT_EQ(0, loaded.tables.levels[0]);
  EXPECT_EQ(1001, loaded.tables.levels[1]);
  EXPECT_EQ(1098, loaded.tables.levels[98]);
  EXPECT_EQ(0, loaded.tables.levels[99]) << "a 99th number was read";
}

TEST(LoadGameTables, ShortFilesLeaveTheUnreadSlotsEmptyWithOneReportPerRead) {
  const Loaded loaded = load(objectRecords(60).c_str(), levelNumbers(97).c_str());
  EXPECT_EQ(reports(2, 62), loaded.transcript);
  EXPECT_EQ("obj60", loaded.tables.objects[60].name);
  EXPECT_EQ("", loaded.tables.objects[61].name) << "record 60 was carried into slot 61";
  EXPECT_EQ(0, loaded.tables.objects[61].foreground);
  EXPECT_EQ("", loaded.tables.objects[61].glyph);
  EXPECT_EQ(1097, loaded.tables.levels[97]);
  EXPECT_EQ(0, loaded.tables.levels[98]) << "level 98 would lead to level 97's record";
}

TEST(LoadGameTables, EmptyLevelIndexLocatesNoLevel) {
  const Loaded loaded = load(objectRecords(61).c_str(), "");
  EXPECT_EQ(reports(98, 62), loaded.transcript);
  for (Real entry : loaded.tables.levels) {
    EXPECT_EQ(0, entry);
  }
}

TEST(LoadGameTables, ItemsAreTakenInOrderWhateverLinesTheyStandOn) {
  std::string objects =
      "\"wall, big\", 7 , 4 ,\"  \"\r\n"  // a quoted name with a comma, a glyph of two blanks
      "door\r\n14\r\n1\r\n[]\r\n"         // one record over four lines
      "gem,12abc,3.4999998,**\r\n"        // digits then letters; a colour kept as printed
      "lamp,1E39,2,**\r\n";               // an overflow cuts its record short
  objects += objectRecords(57);
  const Loaded loaded = load(objects.c_str(), levelNumbers(98).c_str());
  const ObjectTable& slots = loaded.tables.objects;
  EXPECT_EQ("wall, big", slots[1].name);
  EXPECT_EQ(7, slots[1].foreground);
  EXPECT_EQ(4, slots[1].background);
  EXPECT_EQ("  ", slots[1].glyph);
  EXPECT_EQ("door", slots[2].name);
  EXPECT_EQ(14, slots[2].foreground);
  EXPECT_EQ("[]", slots[2].glyph);
  EXPECT_EQ(12, slots[3].foreground);
  EXPECT_EQ(3.5f, slots[3].background);
  // The failing item ends the read: the rest of the record belongs to the next read.
  EXPECT_EQ("lamp", slots[4].name);
  EXPECT_EQ(0, slots[4].foreground);
  EXPECT_EQ(0, slots[4].background);
  EXPECT_EQ("", slots[4].glyph);
  EXPECT_EQ("2", slots[5].name);
  EXPECT_EQ(reports(1, 6), loaded.transcript.substr(0, reports(1, 6).size()));
}

TEST(LoadGameTables, MissingDataFileAsksForThePreparationTool) {
  const Loaded noObjects = load(nullptr, levelNumbers(98).c_str());
  EXPECT_TRUE(noObjects.ended);
  EXPECT_EQ("PLEASE RUN QVPREP.EXE FIRST!\n", noObjects.transcript);

  const Loaded noLevels = load(objectRecords(61).c_str(), nullptr);
  EXPECT_TRUE(noLevels.ended);
  EXPECT_EQ("PLEASE RUN QVPREP.EXE FIRST!\n", noLevels.transcript);
  EXPECT_EQ("obj61", noLevels.tables.objects[61].name) << "the object table is read first";
}

TEST(LoadGameTables, FileThatCannotBeOpenedIsReportedOnceAndLeavesItsTableEmpty) {
  const Loaded loaded = load(nullptr, levelNumbers(98).c_str(), "qvobj2.dat");
  EXPECT_FALSE(loaded.ended);
  EXPECT_EQ(reports(1, 75), loaded.transcript);
  EXPECT_EQ("", loaded.tables.objects[1].name);
  EXPECT_EQ(1001, loaded.tables.levels[1]);
}

TEST(LookUpLevel, RoundsToTheNearestLevelWithTiesToEven) {
  LevelIndex levels{};
  for (std::size_t k = 1; k <= 98; ++k) {
    levels[k] = static_cast<Real>(100 * k);
  }
  levels[5] = -3;
  struct {
    double number;
    Real entry;
  } kCases[] = {
      {7.4, 700},
      {2.5, 200},
      {3.5, 400},
      {1, 100},
      // never located: the unloaded ends of the index, and numbers outside it
      {98.6, 0},
      {0, 0},
      {99, 0},
      {-1, 0},
      {100, 0},
      {32767, 0},
      {-32768, 0},
      // a negative offset would put the record before the file's first byte
      {5, 0},
  };
  for (const auto& c : kCases) {
    const Outcome<Real> entry = lookUpLevel(levels, c.number);
    EXPECT_TRUE(entry.ok()) << c.number;
    EXPECT_EQ(c.entry, entry.value) << c.number;
  }
  EXPECT_EQ(Failure::overflow, lookUpLevel(levels, 40000).failure);
  EXPECT_EQ(Failure::overflow, lookUpLevel(levels, 32767.5).failure);
}

// Beyond 2^24 single-precision reals cannot hold every position of a record: the record base
// 16777216 + 1 would be 16777216, and the header would be read one byte early. An entry
// halfway between two offsets rounds two positions onto each byte.
TEST(LookUpLevel, ARecordWhosePositionsAreNotEachABytesOwnIsNotLocated) {
  struct {
    Real entry;
    Real located;
  } kCases[] = {
      {16776869, 16776869},  // the last position is 2^24
      {16776870, 0},         // the last position is 2^24 + 1
      {16777216, 0},         // record base 16777217 would be 16777216
      {1073741824, 0},       // reals this large are 128 apart
      {3e9F, 0},             // beyond the 32-bit file positions
      {100.5F, 0},           // positions 101.5 and 102.5 both round to byte 102
      {8388607.5F, 0},       // the last half a real holds
      {100.25F, 100.25F},    // positions round to 101, 102, ... one byte each
      {100.75F, 100.75F},
  };
  for (const auto& c : kCases) {
    LevelIndex levels{};
    levels[7] = c.entry;
    const Outcome<Real> entry = lookUpLevel(levels, 7);
    EXPECT_TRUE(entry.ok()) << c.entry;
    EXPECT_EQ(c.located, entry.value) << c.entry;
  }
}

}  // namespace
}  // namespace qv
