#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "level/level_fixture.h"

namespace qv {
namespace {

using test::imageWithRecord;
using test::LevelRun;

std::string headerLines(const char* time, const char* crystal, const char* x, const char* y) {
  return std::string(" time limit ") + time + " \ncrystal req " + crystal + " \nstart x pos " + x +
         " \nstart y pos " + y + " \n";
}

TEST(HeaderView, PrintsTheFourValuesInWhite) {
  struct {
    std::string record;
    std::string expected;
  } kCases[] = {
      {"\x2c\x01\x07\x03\x09", headerLines("300", "7", "3", "9")},
      // the time limit is a 16-bit number, low byte first
      {std::string("\xff\xff\x00\x00\x00", 5), headerLines("65535", "0", "0", "0")},
      {std::string("\x00\x80\xff\xfe\x01", 5), headerLines("32768", "255", "254", "1")},
  };
  for (const auto& c : kCases) {
    LevelRun level;
    level.writeLevel(imageWithRecord(c.record));
    EXPECT_EQ(std::nullopt, level.run(showLevelHeader));
    EXPECT_EQ(c.expected, level.console.transcript());
    for (const auto& item : level.console.items) {
      EXPECT_EQ(kWhite, item.foreground) << item.text;
      EXPECT_EQ(kBlack, item.background) << item.text;
    }
    EXPECT_TRUE(level.console.tones.empty());
  }
}

TEST(HeaderView, BytesTheFileDoesNotHaveReadAsZeros) {
  struct {
    const char* what;
    std::string file;
    std::string expected;
  } kCases[] = {
      {"file ends after the time limit", imageWithRecord("\x2c\x01", 0),
       headerLines("300", "0", "0", "0")},
      {"empty file", "", headerLines("0", "0", "0", "0")},
  };
  for (const auto& c : kCases) {
    LevelRun level;
    level.writeLevel(c.file);
    EXPECT_EQ(std::nullopt, level.run(showLevelHeader)) << c.what;
    EXPECT_EQ(c.expected, level.console.transcript()) << c.what;
    EXPECT_EQ(c.file, level.levelBytes()) << c.what;
  }
}

// An entry of 528.5 gives recordBase 529.5: each position rounds on its own, ties to even.
TEST(HeaderView, EachPositionRoundsOnItsOwn) {
  std::string file(600, '\0');
  file[530 - 1] = '\x02';
  file[531 - 1] = '\x03';
  file[532 - 1] = '\x04';
  file[533 - 1] = '\x05';
  file[534 - 1] = '\x06';
  LevelRun level;
  level.location.recordBase = 529.5F;
  level.writeLevel(file);
  level.run(showLevelHeader);
  EXPECT_EQ(headerLines("514", "4", "4", "6"), level.console.transcript());
}

TEST(HeaderView, MissingLevelFileEndsTheRunWithItsName) {
  LevelRun level;
  // A name short enough that the message stays on its row wherever the temporary directory
  // lies (a longer one would go on the next row, by the fit rule).
  level.location.levelFileName = "qvedit-no-such-level.nes";
  ASSERT_FALSE(std::filesystem::exists(level.location.levelFileName));
  EXPECT_EQ(1, level.run(showLevelHeader));
  EXPECT_EQ(level.location.levelFileName + " does not exist. Try a diffrent file name.\n",
            level.console.transcript());
  EXPECT_FALSE(std::filesystem::exists(level.location.levelFileName));
}

// A level file that is there but cannot be opened is reported once and ends the run, before
// any value, question or map cell is made from bytes that were never read.
TEST(HeaderView, LevelFileThatCannotBeOpenedEndsTheRunAfterOneReport) {
  struct {
    const char* what;
    const char* name;
    const char* code;
  } kCases[] = {
      {"a directory", "subdir", "75"},
      {"a directory in the name that does not exist", "nosuchdir/level.nes", "76"},
  };
  for (const auto& c : kCases) {
    LevelRun level;
    std::filesystem::create_directory(level.dir.path() / "subdir");
    level.location.levelFileName = level.dir.file(c.name);
    ObjectTable objects{};
    EXPECT_EQ(1, level.run([&](RunContext& run, const LevelLocation& at, ByteFile&) {
      runLevelEditor(run, at, objects);
    })) << c.what;
    EXPECT_EQ(std::string("UNEXPECTED ERROR\nERROR CODE ") + c.code + " \n",
              level.console.transcript())
        << c.what;
    EXPECT_EQ(1u, level.console.tones.size()) << c.what;
  }
}

// Positions below 1 come only from a negative level index entry: every read fails with 63
// and leaves the buffer's blank.
TEST(HeaderView, ReadsBelowTheFirstPositionAreReportedAndLeaveTheBlank) {
  LevelRun level;
  level.writeLevel(imageWithRecord("\x2c\x01\x07\x03\x09"));
  level.location.recordBase = -10;
  EXPECT_EQ(std::nullopt, level.run(showLevelHeader));
  const std::string report = "UNEXPECTED ERROR\nERROR CODE 63 \n";
  EXPECT_EQ(report + report + " time limit 8224 \n" + report + "crystal req 32 \n" + report +
                "start x pos 32 \n" + report + "start y pos 32 \n",
            level.console.transcript());
}

}  // namespace
}  // namespace qv
