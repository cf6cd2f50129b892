// The synthetic workspace says what its files hold; the program's own loader must read them
// so, or every test built on it checks the wrong thing.
#include "support/workspace.h"

#include <gtest/gtest.h>

#include "data/game_tables.h"
#include "files/open_files.h"
#include "steps/error_trap.h"
#include "steps/run_context.h"
#include "support/fake_console.h"

namespace qv::test {
namespace {

TEST(Workspace, ItsDataFilesLoadAsDescribedAndPointAtItsRecords) {
  Workspace ws;
  ws.rom.setHeader(3, {0x2C, 0x01, 0x07, 0x03, 0x09});
  ws.writeFiles();
  // loadGameTables is given no path, so it finds the files through the current directory: they
  // must be written and the directory entered before it runs.
  WorkingDirectory cd(ws.dir.path());
  FakeConsole console;
  OpenFiles files;
  ErrorTrap trap(console);
  RunContext run{console, files, trap};
  GameTables tables;
  loadGameTables(run, tables);
  EXPECT_EQ("", console.transcript()) << "no failure while loading";

  // Slot 16 is where the foreground wraps to 0 and the background steps to 1, slot 27 where the
  // glyph's letter starts over with digit 1. Slot 61, the last, gives 61 % 16 = 13, 61 / 16 = 3
  // and the letter 'A' + 60 % 26, which is 'I'.
  struct {
    int slot;
    const char* name;
    Real foreground;
    Real background;
    const char* glyph;
  } kSlots[] = {
      {1, "obj1", 1, 0, "A0"},
      {16, "obj16", 0, 1, "P0"},
      {27, "obj27", 11, 1, "A1"},
      {61, "obj61", 13, 3, "I2"},
  };
  for (const auto& expected : kSlots) {
    const ObjectEntry& slot = tables.objects[static_cast<std::size_t>(expected.slot)];
    EXPECT_EQ(expected.name, slot.name) << "slot " << expected.slot;
    EXPECT_EQ(expected.foreground, slot.foreground) << "slot " << expected.slot;
    EXPECT_EQ(expected.background, slot.background) << "slot " << expected.slot;
    EXPECT_EQ(expected.glyph, slot.glyph) << "slot " << expected.slot;
  }
  // The index numbers levels 1..98 only, so the elements on either side must still be 0.
  EXPECT_EQ(0, tables.levels[0]);
  EXPECT_EQ(0, tables.levels[99]);
  for (int level : {1, 3, 98}) {
    const auto entry = static_cast<std::size_t>(tables.levels[static_cast<std::size_t>(level)]);
    EXPECT_EQ(RomImage::offsetOf(level), entry) << "level " << level;
  }
  const std::string rom = ws.dir.read(kDefaultRomName);
  EXPECT_EQ(ws.rom.bytes(), rom);
  // The literal holds no zero byte, which would end the comparison early.
  EXPECT_EQ("\x2C\x01\x07\x03\x09", rom.substr(RomImage::offsetOf(3), 5));
  EXPECT_EQ('\xEE', rom[RomImage::offsetOf(98) + kRecordSize - 1]);
  // 33675 + 347 + 16 = 34038 bytes.
  EXPECT_EQ(RomImage::offsetOf(98) + kRecordSize + 16, rom.size());
}

}  // namespace
}  // namespace qv::test
