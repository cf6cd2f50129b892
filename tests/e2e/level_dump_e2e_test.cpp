// Level dumps as a user meets them in a terminal: a level exported with "c", opened with "o",
// edited, and drawn as it is drawn from the ROM image.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "console/console.h"
#include "e2e/pty_session.h"
#include "e2e/rom_dialogue.h"
#include "support/workspace.h"

namespace qv::test {
namespace {

constexpr int kLevel = 3;
// The export is answered with "castle" and level 3, and the file it leaves is read under this
// name.
constexpr const char* kDumpName = "castle3.ono";

// Answers the menu and waits for the next prompt.
void choose(PtySession& s, const char* mode, const char* nextPrompt) {
  // The end of the menu's text is awaited first, so the answer is typed only once the program asks
  // for it.
  ASSERT_TRUE(s.waitForText("indv]? "));
  s.sendLine(mode);
  ASSERT_TRUE(s.waitForText(nextPrompt));
}

// The 11 map rows of a finished run: the rows just above the cursor, which the map's last
// line end left in column 1.
std::string mapCells(const PtySession& s) {
  // Each screen cell becomes its colours and code points as text: an "A" in 1 on 0 gives "1/0
  // 65|". Two maps compare equal only if glyphs and colours both match.
  std::string cells;
  // With the cursor on row 24 this reads rows 13 to 23. It holds only once the run has exited, so
  // callers wait for that first.
  const int last = s.cursor().row - 1;
  for (int row = last - 10; row <= last; ++row) {
    // 30 map cells, two characters wide each.
    for (int column = 1; column <= 60; ++column) {
      const ScreenCell cell = s.cell(row, column);
      cells += std::to_string(cell.foreground) + "/" + std::to_string(cell.background) + " ";
      for (const char32_t c : cell.chars) {
        cells += std::to_string(static_cast<std::uint32_t>(c)) + "|";
      }
    }
    cells += "\n";
  }
  return cells;
}

TEST(LevelDumpE2e, AnExportedLevelOpensEditsAndShowsTheMapOfTheRomImage) {
  Workspace ws;
  // The time is stored low byte first: 0x2C, 0x01 is 0x012C, the 300 shown later. Then come 7
  // crystals and the start position 3, 9.
  ws.rom.setHeader(kLevel, {0x2C, 0x01, 0x07, 0x03, 0x09});
  ws.writeFiles();
  {
    PtySession s(ws.dir.path());
    choose(s, "c", "original quorvanestone rom? ");
    s.sendLine(kDefaultRomName);
    ASSERT_TRUE(s.waitForText("6 letter level name? "));
    s.sendLine("castle");
    ASSERT_TRUE(s.waitForText("level number?? "));
    s.sendLine(std::to_string(kLevel));
    ASSERT_TRUE(s.waitForText("success!"));
    EXPECT_EQ(0, s.waitForExit());
    EXPECT_EQ(kLightGrey, s.cell(rowWith(s, "success!"), 1).foreground);
  }
  const std::string dump = ws.dir.read(kDumpName);
  // A 16-byte signature and 347 bytes of level data, which begin with the five header bytes set
  // above.
  ASSERT_EQ(363u, dump.size());
  EXPECT_EQ("ZUNK LEVEL DUMP!\x2c\x01\x07\x03\x09", dump.substr(0, 21));

  std::string romMap;
  {
    PtySession s(ws.dir.path());
    choose(s, "r", "filename? ");
    s.sendLine("");
    ASSERT_TRUE(s.waitForText("level number?? "));
    s.sendLine(std::to_string(kLevel));
    // Declining every change keeps the image as written, so this map is the reference for the
    // dump's.
    for (const char* question : {"change time? ", "change crystal requirement? ",
                                 "change x start pos? ", "change y start pos? "}) {
      ASSERT_TRUE(s.waitForText(question));
      s.sendLine("n");
    }
    EXPECT_EQ(0, s.waitForExit());
    romMap = mapCells(s);
  }

  PtySession s(ws.dir.path());
  choose(s, "o", "indivdual level name? ");
  s.sendLine(kDumpName);
  ASSERT_TRUE(s.waitForText("change time? "));
  // The restart: the screen was cleared and the banner drawn again, with no menu below it.
  EXPECT_EQ(1, rowWith(s, "+----+"));
  // rowWith gives 0 for text that is nowhere on the screen; real rows count from 1.
  EXPECT_EQ(0, rowWith(s, "file mode?"));
  const int header = rowWith(s, " time limit 300");
  ASSERT_NE(0, header) << s.screenDump();
  EXPECT_EQ("crystal req 7", s.rowText(header + 1));
  EXPECT_EQ("start x pos 3", s.rowText(header + 2));
  EXPECT_EQ("start y pos 9", s.rowText(header + 3));
  s.sendLine("y");
  // The whole row is compared because "change time? " already contains "time?", so a plain text
  // search would succeed before the new question appears.
  ASSERT_TRUE(s.waitUntil([&] { return s.rowText(s.cursor().row) == "time?"; }, "the time"));
  s.sendLine("400");
  ASSERT_TRUE(s.waitForText("success!"));
  for (const char* question :
       {"change crystal requirement? ", "change x start pos? ", "change y start pos? "}) {
    ASSERT_TRUE(s.waitForText(question));
    s.sendLine("n");
  }
  EXPECT_EQ(0, s.waitForExit());
  EXPECT_EQ(romMap, mapCells(s));

  std::string edited = dump;
  // 400 is 0x0190, stored as 90 01 right behind the signature; every other byte of the dump must
  // stay as exported.
  edited.replace(16, 2, "\x90\x01");
  EXPECT_EQ(edited, ws.dir.read(kDumpName));
  // The edit went to the dump alone.
  EXPECT_EQ(ws.rom.bytes(), ws.dir.read(kDefaultRomName));
}

TEST(LevelDumpE2e, MissingFilesLeaveNothingBehind) {
  Workspace ws;
  ws.writeFiles();
  {
    PtySession s(ws.dir.path());
    choose(s, "c", "original quorvanestone rom? ");
    s.sendLine("nosuch.nes");
    ASSERT_TRUE(s.waitForText("6 letter level name? "));
    s.sendLine("castle");
    ASSERT_TRUE(s.waitForText("level number?? "));
    s.sendLine(std::to_string(kLevel));
    // The missing image is reported only after all three questions have been answered.
    ASSERT_TRUE(s.waitForText("nosuch.nes does not exist. Try a diffrent file name."));
    EXPECT_EQ(1, s.waitForExit());
  }
  PtySession s(ws.dir.path());
  choose(s, "o", "indivdual level name? ");
  s.sendLine("nosuch.ono");
  ASSERT_TRUE(s.waitForText("Not a level dump!"));
  EXPECT_EQ(1, s.waitForExit());
  EXPECT_EQ(0, rowWith(s, "ERROR"));
  // Neither the export's target nor the names asked for may have been created by a failed open.
  EXPECT_FALSE(ws.dir.exists(kDumpName));
  EXPECT_FALSE(ws.dir.exists("nosuch.nes"));
  EXPECT_FALSE(ws.dir.exists("nosuch.ono"));
}

}  // namespace
}  // namespace qv::test
