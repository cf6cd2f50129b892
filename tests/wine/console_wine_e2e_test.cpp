// qvedit.exe in Wine's console, in a pty read through the terminal emulator: the screen is
// drawn in colour, the editing keys work, Ctrl-C at a prompt is the break, and the console is
// given back at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/screen_console.h"
#include "e2e/pty_session.h"
#include "support/workspace.h"
#include "wine/wine_program.h"

namespace qv::test {
namespace {

// Wine's console starts slower than a program does, and redraws through its own buffer.
constexpr std::chrono::milliseconds kWineTimeout{20000};

int rowWith(const PtySession& s, const std::string& text) {
  for (int row = 1; row <= PtySession::kRows; ++row) {
    if (s.rowText(row).find(text) != std::string::npos) {
      return row;
    }
  }
  return 0;
}

constexpr int kLevel = 3;

// Wine 8's console leaves the terminal's echo and line ends as it found them (a program of
// its own draws every character anyway): they are turned off here, as stty -echo would.
void noEcho(PtySession& s) {
  termios settings = s.termiosNow();
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
  settings.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
  s.setTermios(settings);
}

TEST(ConsoleUnderWine, ALevelIsShownEditedAndDrawnInColour) {
  Workspace ws;
  ws.rom.setHeader(kLevel, {0x2C, 0x01, 0x07, 0x03, 0x09});
  // One colour but for one cell: Wine 8's console breaks a row it sends to the terminal after
  // so many bytes, escape sequences counted, so a row of many colours arrives cut in parts.
  for (int row = 0; row < kMapRows; ++row) {
    for (int column = 0; column < kMapColumns; ++column) {
      ws.rom.setMapCell(kLevel, row, column, 1);  // "A0" in 1 on 0
    }
  }
  ws.rom.setMapCell(kLevel, 0, kMapColumns - 1, 2);
  ws.objects[1].foreground = "2.5";  // slot 2 in colour 2 on 4
  ws.objects[1].background = "3.5";
  ws.writeFiles();

  PtySession s(ws.dir.path(), wineProgram());
  noEcho(s);
  ASSERT_TRUE(s.waitForText("indv]? ", kWineTimeout));
  EXPECT_EQ(kRed, s.cell(rowWith(s, "Quorvanestone Editor"), 1).foreground) << s.screenDump();
  s.sendLine("r");
  ASSERT_TRUE(s.waitForText("filename? ", kWineTimeout));
  s.sendLine("");
  ASSERT_TRUE(s.waitForText("level number?? ", kWineTimeout));
  s.sendLine(std::to_string(kLevel));
  ASSERT_TRUE(s.waitForText("change time? ", kWineTimeout));
  const int header = rowWith(s, " time limit 300");
  ASSERT_NE(0, header) << s.screenDump();
  EXPECT_EQ(kWhite, s.cell(header, 2).foreground);
  s.sendLine("y");
  // 519, the 9 taken back with Backspace, the 5 deleted at the start (Home, Del), a 2 put in
  // front of the 1 in insert mode (Ins), a 0 at the end (End): 210.
  ASSERT_TRUE(s.waitForText("time? ", kWineTimeout));
  s.send("519\x7f\x1b[H\x1b[3~\x1b[2~2\x1b[D\x1b[C\x1b[F0\r");
  ASSERT_TRUE(s.waitForText("success!", kWineTimeout));
  EXPECT_EQ(kCyan, s.cell(rowWith(s, "success!"), 1).foreground);
  for (const char* question :
       {"change crystal requirement? ", "change x start pos? ", "change y start pos? "}) {
    ASSERT_TRUE(s.waitForText(question, kWineTimeout));
    s.sendLine("n");
  }
  // Wine made the console for qvedit.exe alone, as a double-click does: the window would close
  // with the run, so the map stays until a key.
  ASSERT_TRUE(s.waitForText(kCloseWindowMessage, kWineTimeout));
  s.send(" ");
  EXPECT_EQ(0, s.waitForExit(kWineTimeout));
  // The map's eleven rows end just above the message.
  const int row0 = rowWith(s, kCloseWindowMessage) - kMapRows;
  ASSERT_GT(row0, 0) << s.screenDump();
  std::string first;
  for (int column = 0; column < kMapColumns; ++column) {
    first += column == kMapColumns - 1 ? "B0" : "A0";
  }
  EXPECT_EQ(first, s.rowText(row0)) << s.screenDump();
  EXPECT_EQ(kBlue, s.cell(row0, 1).foreground);
  EXPECT_EQ(kBlack, s.cell(row0, 1).background);
  EXPECT_EQ(U"B", s.cell(row0, 59).chars) << s.screenDump();
  EXPECT_EQ(kGreen, s.cell(row0, 59).foreground);
  EXPECT_EQ(kRed, s.cell(row0, 59).background);
  EXPECT_TRUE(s.cursor().visible);
  const std::string rom = ws.dir.read(kDefaultRomName);
  EXPECT_EQ(std::string("\xd2\x00", 2), rom.substr(RomImage::offsetOf(kLevel), 2));
}

TEST(ConsoleUnderWine, CtrlCAtAPromptIsTheBreakAndTheConsoleIsGivenBack) {
  Workspace ws;
  ws.writeFiles();
  PtySession s(ws.dir.path(), wineProgram());
  noEcho(s);
  ASSERT_TRUE(s.waitForText("indv]? ", kWineTimeout));
  s.send("r\x03");
  ASSERT_TRUE(s.waitForText("Hit any key to return to system", kWineTimeout));
  s.send(" ");
  EXPECT_EQ(130, s.waitForExit(kWineTimeout));
  EXPECT_TRUE(s.cursor().visible);
  // The shell's prompt comes in the terminal's own colours.
  EXPECT_EQ(kDefaultColour, s.pen().foreground);
  EXPECT_EQ(kDefaultColour, s.pen().background);
  // Nothing was typed into an answer but the r before the break.
  EXPECT_EQ(0, rowWith(s, "filename?"));
  // The break's wait was the one wait.
  EXPECT_EQ(0, rowWith(s, kCloseWindowMessage));
}

// A ROM image dropped onto qvedit.exe is an argument it does not take: the usage stays in the
// window until a key.
TEST(ConsoleUnderWine, TheUsageErrorInAWindowOfItsOwnWaitsForAKey) {
  Workspace ws;
  ws.writeFiles();
  std::vector<std::string> command = wineProgram();
  command.push_back("quorvane.nes");
  PtySession s(ws.dir.path(), command);
  noEcho(s);
  ASSERT_TRUE(s.waitForText(kCloseWindowMessage, kWineTimeout));
  EXPECT_NE(0, rowWith(s, "qvedit: unknown argument quorvane.nes"));
  s.send("k");
  EXPECT_EQ(2, s.waitForExit(kWineTimeout));
}

// Started from cmd, which shares its console: the run ends at once, as at a Linux terminal.
TEST(ConsoleUnderWine, ARunInAShellsConsoleDoesNotWaitAtTheEnd) {
  Workspace ws;
  ws.writeFiles();
  // cmd takes the program by its Windows name (Wine shows the Linux root as drive Z:).
  std::string program = "Z:" QVEDIT_WINDOWS_PROGRAM;
  std::replace(program.begin(), program.end(), '/', '\\');
  PtySession s(ws.dir.path(),
               {QVEDIT_WINE_RUN, QVEDIT_WINE_PREFIX, "cmd", "/c", program, "--version"});
  EXPECT_EQ(0, s.waitForExit(kWineTimeout));
  EXPECT_NE(0, rowWith(s, "qvedit " QVEDIT_VERSION));
  EXPECT_EQ(0, rowWith(s, kCloseWindowMessage));
}

}  // namespace
}  // namespace qv::test
