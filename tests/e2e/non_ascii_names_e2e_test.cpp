// Names outside ASCII typed at a terminal: the file of that name is the one opened or created.
// The UTF-8 a terminal sends for a PC character is taken as that character, so the name é.nes
// opens the file é.nes, not "├⌐.nes" (the two bytes of é as PC characters).
#include <gtest/gtest.h>

#include <string>

#include "e2e/pty_session.h"
#include "e2e/rom_dialogue.h"
#include "support/workspace.h"

namespace qv::test {
namespace {

TEST(NonAsciiNamesE2e, TypedNameOpensTheRomImageOfThatName) {
  Workspace ws;
  ws.writeFiles();
  // Told from "quorvane.nes" by its header.
  ws.rom.setHeader(3, {0x2C, 0x01, 0x07, 0x04, 0x09});
  ws.dir.write("\u00E9.nes", ws.rom.bytes());
  PtySession s(ws.dir.path());
  openRomLevel(s, "3", "\u00E9.nes");
  const int header = rowWith(s, " time limit 300");
  ASSERT_NE(0, header) << s.screenDump();
  EXPECT_EQ("crystal req 7", s.rowText(header + 1));
  EXPECT_EQ("start x pos 4", s.rowText(header + 2));
  EXPECT_EQ("start y pos 9", s.rowText(header + 3));
  for (const char* question : {"change time? ", "change crystal requirement? ",
                               "change x start pos? ", "change y start pos? "}) {
    ASSERT_TRUE(s.waitForText(question));
    s.sendLine("n");
  }
  EXPECT_EQ(0, s.waitForExit());
}

TEST(NonAsciiNamesE2e, TypedLevelNameNamesTheDump) {
  Workspace ws;
  ws.writeFiles();
  PtySession s(ws.dir.path());
  ASSERT_TRUE(s.waitForText("indv]? "));
  s.sendLine("c");
  ASSERT_TRUE(s.waitForText("original quorvanestone rom? "));
  s.sendLine(kDefaultRomName);
  ASSERT_TRUE(s.waitForText("6 letter level name? "));
  s.sendLine("ch\u00E2teau");
  ASSERT_TRUE(s.waitForText("level number?? "));
  s.sendLine("5");
  ASSERT_TRUE(s.waitForText("success!"));
  EXPECT_EQ(0, s.waitForExit());
  EXPECT_EQ("ZUNK LEVEL DUMP!", ws.dir.read("ch\u00E2teau5.ono").substr(0, 16));
}

}  // namespace
}  // namespace qv::test
