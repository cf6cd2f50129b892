// The level editor as a user sees it in a terminal: the header, the editors and the map in
// colour, and the terminal left in its normal colours.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "e2e/pty_session.h"
#include "e2e/rom_dialogue.h"
#include "support/workspace.h"

namespace qv::test {
namespace {

constexpr int kLevel = 3;

void expectCell(const PtySession& s, int row, int column, const std::u32string& chars,
                int foreground, int background) {
  for (int i = 0; i < 2; ++i) {
    const ScreenCell cell = s.cell(row, column + i);
    EXPECT_EQ(chars.substr(static_cast<std::size_t>(i), 1), cell.chars)
        << "row " << row << " column " << column + i << "\n"
        << s.screenDump();
    EXPECT_EQ(foreground, cell.foreground) << "row " << row << " column " << column + i;
    EXPECT_EQ(background, cell.background) << "row " << row << " column " << column + i;
  }
}

TEST(LevelEditorE2e, ShowsTheHeaderEditsATimeAndDrawsTheMapInColour) {
  Workspace ws;
  ws.rom.setHeader(kLevel, {0x2C, 0x01, 0x07, 0x03, 0x09});
  ws.rom.setMapCell(kLevel, 0, 0, 62);   // an empty slot
  ws.rom.setMapCell(kLevel, 0, 1, 200);  // beyond the table: drawn like an empty slot
  ws.rom.setMapCell(kLevel, 0, 2, 2);
  ws.objects[1].foreground = "2.5";  // slot 2 in colour 2 on 4
  ws.objects[1].background = "3.5";
  ws.rom.setMapCell(kLevel, 0, 3, 5);
  ws.objects[4].glyph = "+";  // slot 5: one character and a blank
  ws.rom.setMapCell(kLevel, 0, 4, 6);
  ws.objects[5].glyph = "abc";  // slot 6: only the first two characters
  ws.writeFiles();

  PtySession s(ws.dir.path());
  openRomLevel(s, std::to_string(kLevel));
  const int header = rowWith(s, " time limit 300");
  ASSERT_NE(0, header) << s.screenDump();
  EXPECT_EQ(" time limit 300", s.rowText(header));
  EXPECT_EQ("crystal req 7", s.rowText(header + 1));
  EXPECT_EQ("start x pos 3", s.rowText(header + 2));
  EXPECT_EQ("start y pos 9", s.rowText(header + 3));
  EXPECT_EQ(kWhite, s.cell(header, 2).foreground);
  EXPECT_EQ(kWhite, s.cell(header + 3, 13).foreground);

  s.sendLine("y");
  s.sendLine("1000");
  ASSERT_TRUE(s.waitForText("success!"));
  EXPECT_EQ(kCyan, s.cell(rowWith(s, "success!"), 1).foreground);
  ASSERT_TRUE(s.waitForText("change crystal requirement? "));
  s.sendLine("y");
  s.sendLine("7.5");
  ASSERT_TRUE(s.waitForText("failed - inserted 8"));
  EXPECT_EQ(kRed, s.cell(rowWith(s, "failed - inserted 8"), 1).foreground);
  EXPECT_EQ(kRed, s.cell(rowWith(s, "failed - inserted 8"), 19).foreground);
  ASSERT_TRUE(s.waitForText("change x start pos? "));
  EXPECT_EQ(kLightGrey, s.cell(rowWith(s, "change x start pos?"), 1).foreground);
  s.sendLine("n");
  ASSERT_TRUE(s.waitForText("change y start pos? "));
  s.sendLine("n");
  EXPECT_EQ(1, s.waitForExit());

  const int lead = rowWith(s, "change y start pos? n") + 1;
  ASSERT_NE(1, lead) << s.screenDump();
  // Record offset 15 alone, then the rows of the map.
  const int leadSlot = 1 + kLevel % 61;
  EXPECT_EQ(leadSlot % 16, s.cell(lead, 1).foreground);
  EXPECT_EQ(U" ", s.cell(lead, 3).chars);
  const int row0 = lead + 1;
  expectCell(s, row0, 1, U"  ", kBlack, kBlack);
  expectCell(s, row0, 3, U"  ", kBlack, kBlack);
  expectCell(s, row0, 5, U"B0", kGreen, kRed);
  expectCell(s, row0, 7, U"+ ", kMagenta, kBlack);
  expectCell(s, row0, 9, U"ab", kBrown, kBlack);
  // A standard cell: row 10, column 29 is slot 1 + (3 + 329) % 61 = 28, "B1" in 12 on 1.
  expectCell(s, row0 + 10, 59, U"B1", kLightRed, kBlue);
  EXPECT_EQ(row0 + 11, s.cursor().row);
  EXPECT_EQ(1, s.cursor().column);
  // The shell's prompt comes in the terminal's own colours.
  EXPECT_EQ(kDefaultColour, s.pen().foreground);
  EXPECT_EQ(kDefaultColour, s.pen().background);

  const std::size_t record = RomImage::offsetOf(kLevel);
  const std::string rom = ws.dir.read(kDefaultRomName);
  EXPECT_EQ(std::string("\xe8\x03\x08\x03\x09"), rom.substr(record, 5));
  std::string expected = ws.rom.bytes();
  expected.replace(record, 5, "\xe8\x03\x08\x03\x09");
  EXPECT_EQ(expected, rom);
}

TEST(LevelEditorE2e, ColourOutOfRangeIsReportedInTheMiddleOfTheRow) {
  Workspace ws;
  for (int row = 0; row < kMapRows; ++row) {
    for (int column = 0; column < kMapColumns; ++column) {
      ws.rom.setMapCell(kLevel, row, column, 1);  // "A0" in 1 on 0
    }
  }
  ws.rom.setMapCell(kLevel, 0, 6, 7);
  ws.objects[6].foreground = "40";  // slot 7, glyph "G0"
  ws.writeFiles();

  PtySession s(ws.dir.path());
  openRomLevel(s, std::to_string(kLevel));
  s.sendLine("n");
  s.sendLine("n");
  s.sendLine("n");
  s.sendLine("n");
  EXPECT_EQ(1, s.waitForExit());
  const int row0 = rowWith(s, "change y start pos? n") + 2;
  ASSERT_NE(2, row0) << s.screenDump();
  EXPECT_EQ("A0A0A0A0A0A0UNEXPECTED ERROR", s.rowText(row0));
  EXPECT_EQ(kWhite, s.cell(row0, 13).foreground);
  EXPECT_EQ(kBlack, s.cell(row0, 13).background);
  EXPECT_EQ("ERROR CODE 5", s.rowText(row0 + 1));
  // The map goes on below the report, the glyph in the report's white.
  expectCell(s, row0 + 2, 1, U"G0", kWhite, kBlack);
  // The next cell has its own colours again, and the report happened once.
  expectCell(s, row0 + 2, 3, U"A0", kBlue, kBlack);
  EXPECT_EQ(rowWith(s, "UNEXPECTED ERROR"), row0);
  std::string rest;
  for (int column = 7; column < kMapColumns; ++column) {
    rest += "A0";
  }
  EXPECT_EQ("G0" + rest, s.rowText(row0 + 2));
}

TEST(LevelEditorE2e, CellsBehindTheEndOfTheRomImageAreBlank) {
  Workspace ws;
  // Level 98 is the last record; the image now ends at its record offset 200.
  ws.rom.bytes().resize(RomImage::offsetOf(98) + 201);
  ws.writeFiles();

  PtySession s(ws.dir.path());
  ASSERT_TRUE(s.waitForText("indv]? "));
  s.sendLine("r");
  ASSERT_TRUE(s.waitForText("filename? "));
  s.sendLine("");
  ASSERT_TRUE(s.waitForText("level number?? "));
  s.sendLine("98");
  ASSERT_TRUE(s.waitForText("change time? "));
  s.sendLine("n");
  s.sendLine("n");
  s.sendLine("n");
  s.sendLine("n");
  EXPECT_EQ(0, s.waitForExit());
  EXPECT_EQ(0, rowWith(s, "UNEXPECTED"));
  const int row0 = rowWith(s, "change y start pos? n") + 2;
  ASSERT_NE(2, row0) << s.screenDump();
  // Record offset 200 is row 6, column 4, still its standard slot 1 + (98 + 184) % 61 = 39:
  // "M1" in 7 on 2. From offset 201 on the cells read zero bytes.
  expectCell(s, row0 + 6, 9, U"M1", kLightGrey, kGreen);
  for (int row = 6; row < 11; ++row) {
    for (int column = row == 6 ? 5 : 0; column < 30; ++column) {
      expectCell(s, row0 + row, 1 + 2 * column, U"  ", kBlack, kBlack);
    }
  }
  EXPECT_EQ(ws.rom.bytes(), ws.dir.read(kDefaultRomName));
}

}  // namespace
}  // namespace qv::test
