#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "level/level_fixture.h"
#include "level/level_record.h"

namespace qv {
namespace {

using test::FakeConsole;
using test::imageWithRecord;
using test::LevelRun;

struct Cell {
  std::string text;
  int foreground;
  int background;
  friend bool operator==(const Cell&, const Cell&) = default;
};

std::ostream& operator<<(std::ostream& out, const Cell& cell) {
  return out << "'" << cell.text << "' " << cell.foreground << " on " << cell.background;
}

const Cell kBlankCell{"  ", kBlack, kBlack};

ObjectTable testObjects() {
  ObjectTable objects{};
  objects[5] = {"Wall", kYellow, kBlue, "##"};
  objects[6] = {"Gem", kLightGreen, kGreen, "+"};
  objects[7] = {"Door", kLightRed, kBlack, "abc"};
  objects[8] = {"Halves", 2.5F, 3.5F, "xy"};
  objects[9] = {"Bright", 40, kBlue, "!!"};
  objects[10] = {"Deep", kCyan, 99999, "~~"};
  objects[61] = {"Last", kWhite, kRed, "[]"};
  return objects;
}

// A record whose lead byte and map come from the given bytes; the header and the unread
// bytes are filler that no cell may show.
std::string recordWithMap(unsigned char lead, const std::vector<unsigned char>& map) {
  std::string record = "\x2c\x01\x07\x03\x09" + std::string(10, '\x05');
  record += static_cast<char>(lead);
  for (int i = 0; i < kMapColumns * kMapRows; ++i) {
    record +=
        static_cast<char>(i < static_cast<int>(map.size()) ? map[static_cast<std::size_t>(i)] : 0);
  }
  return record + '\x05';
}

// Draws the map of the level file; the run must end with the exit status given: 0 when
// nothing failed.
std::vector<FakeConsole::Item> drawMap(LevelRun& level, int exitStatus = 0) {
  level.openLevel();
  const ObjectTable objects = testObjects();
  EXPECT_EQ(exitStatus, level.run([&](RunContext& run, const LevelLocation& at, ByteFile& file) {
    drawLevelMap(run, at, objects, file);
  }));
  // All files are closed at the end.
  EXPECT_FALSE(level.levelFile.isOpen());
  EXPECT_EQ(0u, level.files.count());
  return level.console.items;
}

// The cells drawn, without the line ends.
std::vector<Cell> cellsOf(const std::vector<FakeConsole::Item>& items) {
  std::vector<Cell> cells;
  for (const auto& item : items) {
    if (item.text != "\n" && !item.text.empty()) {
      cells.push_back({item.text, item.foreground, item.background});
    }
  }
  return cells;
}

TEST(MapView, DrawsTheLeadCellAndElevenRowsOfThirty) {
  LevelRun level;
  level.writeLevel(imageWithRecord(recordWithMap(0, {})));
  const auto items = drawMap(level);
  std::string expected = "  \n";
  for (int row = 0; row < kMapRows; ++row) {
    expected += std::string(2 * kMapColumns, ' ') + "\n";
  }
  EXPECT_EQ(expected, level.console.transcript());
  for (const auto& item : items) {
    EXPECT_EQ(kBlack, item.foreground) << item.text;
    EXPECT_EQ(kBlack, item.background) << item.text;
  }
  EXPECT_EQ(kBlack, level.console.foreground);
  EXPECT_EQ(kBlack, level.console.background);
}

TEST(MapView, EachCellIsItsSlotsGlyphInTwoColumnsInTheSlotsColours) {
  LevelRun level;
  // The last row shows that the lookup reaches slot 61 and that line ends fall after every
  // thirtieth cell.
  std::vector<unsigned char> map = {5, 6, 7, 8, 0, 62, 200, 63, 255, 61};
  map.resize(kMapColumns * kMapRows, 0);
  map[kMapColumns * (kMapRows - 1)] = 61;
  map.back() = 5;
  level.writeLevel(imageWithRecord(recordWithMap(6, map)));
  const auto items = drawMap(level);
  const std::vector<Cell> cells = cellsOf(items);
  ASSERT_EQ(331u, cells.size());

  const Cell kWall{"##", kYellow, kBlue};
  const Cell kLast{"[]", kWhite, kRed};
  const std::vector<Cell> kFirstCells = {
      {"+ ", kLightGreen, kGreen},  // the lead cell; a one-character glyph is padded
      kWall,
      {"+ ", kLightGreen, kGreen},
      {"ab", kLightRed, kBlack},  // a longer glyph is cut
      {"xy", kGreen, kRed},       // 2.5 and 3.5 round to even
      kBlankCell,                 // empty slots 0 and 62
      kBlankCell,
      kBlankCell,  // bytes beyond the 63 slots draw like an empty slot
      kBlankCell,
      kBlankCell,
      kLast,
  };
  EXPECT_EQ(kFirstCells, std::vector<Cell>(cells.begin(), cells.begin() + 11));
  EXPECT_EQ(kLast, cells[1 + kMapColumns * (kMapRows - 1)]);
  EXPECT_EQ(kWall, cells.back());

  // Every line ends in colour 0 on 0, after the lead cell and after each row of 30.
  std::size_t cellsSeen = 0;
  std::vector<std::size_t> lineEndsAfter;
  for (const auto& item : items) {
    if (item.text == "\n") {
      lineEndsAfter.push_back(cellsSeen);
      EXPECT_EQ(kBlack, item.foreground);
      EXPECT_EQ(kBlack, item.background);
    } else if (!item.text.empty()) {
      ++cellsSeen;
    }
  }
  std::vector<std::size_t> expectedLineEnds = {1};
  for (int row = 1; row <= kMapRows; ++row) {
    expectedLineEnds.push_back(1 + static_cast<std::size_t>(row * kMapColumns));
  }
  EXPECT_EQ(expectedLineEnds, lineEndsAfter);
}

// A colour that does not fit is reported where the cursor stands, in the middle of the row;
// neither colour changes, so the glyph shows in the report's white on the black that the
// cell before left.
TEST(MapView, ColourOutOfRangeIsReportedMidRowAndTheGlyphDrawnInWhite) {
  LevelRun level;
  level.writeLevel(imageWithRecord(recordWithMap(0, {5, 5, 9, 5, 10, 5})));
  drawMap(level, 1);
  // No file call failed: the caller is told the codes with their messages.
  EXPECT_EQ((std::vector<std::string>{"qvedit: error code 5: Illegal function call",
                                      "qvedit: error code 6: Overflow"}),
            level.console.callerLines);
  const std::string firstRows =
      "  \n"
      "####UNEXPECTED ERROR\nERROR CODE 5 \n!!##UNEXPECTED ERROR\nERROR CODE 6 \n~~##" +
      std::string(2 * (kMapColumns - 6), ' ') + "\n";
  EXPECT_EQ(firstRows, level.console.transcript().substr(0, firstRows.size()));
  const auto& items = level.console.items;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].text == "!!" || items[i].text == "~~") {
      EXPECT_EQ(kWhite, items[i].foreground) << items[i].text;
      EXPECT_EQ(kBlack, items[i].background) << items[i].text;
      EXPECT_EQ((Cell{"##", kYellow, kBlue}),
                (Cell{items[i + 1].text, items[i + 1].foreground, items[i + 1].background}));
    }
  }
}

TEST(MapView, CellsBehindTheEndOfTheFileAreBlankWithoutReport) {
  LevelRun level;
  const std::vector<unsigned char> map(kMapColumns * kMapRows, 5);
  // The file's last byte is record offset 200.
  level.writeLevel(imageWithRecord(recordWithMap(5, map).substr(0, 201), 0));
  const std::vector<Cell> cells = cellsOf(drawMap(level));
  ASSERT_EQ(331u, cells.size());
  for (int recordOffset = kMapLead; recordOffset <= kMapLast; ++recordOffset) {
    const Cell& cell = cells[static_cast<std::size_t>(recordOffset - kMapLead)];
    if (recordOffset <= 200) {
      EXPECT_EQ((Cell{"##", kYellow, kBlue}), cell) << recordOffset;
    } else {
      EXPECT_EQ(kBlankCell, cell) << recordOffset;
    }
  }
  EXPECT_EQ(std::string::npos, level.console.transcript().find("UNEXPECTED"));
}

// Near 2^24 a single-precision position advanced by 1 stops moving: each position is
// formed from recordBase and the record offset instead, so the map still ends after 331
// cells and its last cells come from their own bytes.
TEST(MapView, RecordNearTwoToTheTwentyFourthDrawsItsOwnBytes) {
  LevelRun level;
  level.location.recordBase = 16776872;  // a level index entry of 16776871
  const double lastPosition = positionOf(level.location, kMapLast);
  ASSERT_EQ(16777217.0, lastPosition);
  { std::ofstream out(level.dir.file(LevelRun::kLevelName), std::ios::binary); }
  std::filesystem::resize_file(level.dir.file(LevelRun::kLevelName), 16777217);
  {
    std::fstream out(level.dir.file(LevelRun::kLevelName),
                     std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(16777216 - 2);
    out.write("\x06\x07\x05", 3);  // record offsets 343, 344 and 345
  }
  const std::vector<Cell> cells = cellsOf(drawMap(level));
  ASSERT_EQ(331u, cells.size());
  EXPECT_EQ((Cell{"+ ", kLightGreen, kGreen}), cells[328]);
  EXPECT_EQ((Cell{"ab", kLightRed, kBlack}), cells[329]);
  EXPECT_EQ((Cell{"##", kYellow, kBlue}), cells[330]);
  EXPECT_EQ(kBlankCell, cells[327]);
}

}  // namespace
}  // namespace qv
