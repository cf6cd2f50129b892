// Typing an answer on a real terminal: the echo wraps across rows, and every editing key
// redraws it in place, so the screen shows exactly the answer that is taken.
#include <gtest/gtest.h>

#include <string>

#include "e2e/pty_session.h"
#include "e2e/rom_dialogue.h"
#include "support/workspace.h"

namespace qv::test {
namespace {

constexpr int kRomRow = 12;

// A workspace whose files are written before anything else of the fixture starts: a base
// class is built before the members of the class built on it.
struct WrittenWorkspace {
  WrittenWorkspace() { ws.writeFiles(); }
  Workspace ws;
};

// A run at the ROM file name prompt, which starts in row 12 and leaves 52 columns there.
struct AtRomPrompt : WrittenWorkspace {
  AtRomPrompt() : s(ws.dir.path()) {
    EXPECT_TRUE(s.waitForText(kModePrompt));
    s.send("r\r");
    EXPECT_TRUE(s.waitForText(kRomPrompt));
  }
  bool cursorAt(int row, int column) const {
    const CursorState cursor = s.cursor();
    return cursor.row == row && cursor.column == column;
  }

  PtySession s;
};

TEST(LineEditing, EditsAcrossRowsAreRedrawnInPlace) {
  AtRomPrompt p;
  const std::string typed = std::string(60, 'a') + std::string(40, 'b');
  p.s.send(typed);
  // Output may arrive in pieces, and a redraw passes the cursor over other cells on its way:
  // each wait is for the whole expected state, not for the cursor alone.
  ASSERT_TRUE(p.s.waitUntil(
      [&p] { return p.cursorAt(kRomRow + 1, 49) && p.s.rowText(kRomRow + 1).size() == 48; },
      "behind the typing"));
  EXPECT_EQ(kRomPrompt + std::string(52, 'a'), p.s.rowText(kRomRow));
  EXPECT_EQ(std::string(8, 'a') + std::string(40, 'b'), p.s.rowText(kRomRow + 1));

  // Home, Ins and a character: inserted in front, the rest moves on across the row end.
  p.s.send("\x1b[H\x1b[2~X");
  ASSERT_TRUE(p.s.waitUntil(
      [&p] { return p.cursorAt(kRomRow, 30) && p.s.rowText(kRomRow + 1).size() == 49; },
      "behind the X"));
  EXPECT_EQ(kRomPrompt + "X" + std::string(51, 'a'), p.s.rowText(kRomRow));
  EXPECT_EQ(std::string(9, 'a') + std::string(40, 'b'), p.s.rowText(kRomRow + 1));

  // End and 53 Backspaces take the line back into the first row; the second row is blank.
  p.s.send("\x1b[F");
  for (int i = 0; i < 53; ++i) {
    p.s.send("\x7f");
  }
  ASSERT_TRUE(
      p.s.waitUntil([&p] { return p.cursorAt(kRomRow, 77) && p.s.rowText(kRomRow + 1).empty(); },
                    "behind the shorter line"));
  EXPECT_EQ(kRomPrompt + "X" + std::string(47, 'a'), p.s.rowText(kRomRow));
  EXPECT_EQ("", p.s.rowText(kRomRow + 1));

  // Left twice and Del: the character under the cursor goes.
  p.s.send("\x1b[D\x1b[D\x1b[3~");
  ASSERT_TRUE(p.s.waitUntil(
      [&p] { return p.s.rowText(kRomRow).size() == 75 && p.cursorAt(kRomRow, 75); }, "the Del"));
  EXPECT_TRUE(p.cursorAt(kRomRow, 75));
  EXPECT_EQ(kRomPrompt + "X" + std::string(46, 'a'), p.s.rowText(kRomRow));

  // Enter: the answer is taken as shown (no such file), and nothing is left behind it.
  p.s.send("\r");
  ASSERT_TRUE(p.s.waitForText("level number?? "));
  EXPECT_EQ(kRomPrompt + "X" + std::string(46, 'a'), p.s.rowText(kRomRow));
  EXPECT_EQ("level number??", p.s.rowText(kRomRow + 1));
  EXPECT_TRUE(p.cursorAt(kRomRow + 1, 16));
}

// The parameter of the last cursor shape (DECSCUSR) the program sent; "" for none.
std::string lastCursorShape(const std::string& raw) {
  const std::size_t at = raw.rfind(" q");
  if (at == std::string::npos || at < 3 || raw.compare(at - 3, 2, "\x1b[") != 0) {
    return "";
  }
  return raw.substr(at - 1, 1);
}

// Overwriting shows an underline cursor, inserting a block one; outside an answer, and after
// the run, the cursor has the user's own shape again.
TEST(LineEditing, TheCursorsShapeShowsWhetherTypingInserts) {
  AtRomPrompt p;
  PtySession& s = p.s;
  EXPECT_EQ("3", lastCursorShape(s.rawOutput()));
  s.send("\x1b[2~");
  ASSERT_TRUE(s.waitUntil([&] { return lastCursorShape(s.rawOutput()) == "1"; }, "a block"));
  s.send("\x1b[2~");
  ASSERT_TRUE(s.waitUntil([&] { return lastCursorShape(s.rawOutput()) == "3"; }, "an underline"));
  s.send("\x03");
  ASSERT_TRUE(s.waitForText("Hit any key to return to system"));
  EXPECT_EQ("0", lastCursorShape(s.rawOutput())) << "the user's own at Hit any key";
  s.send("k");
  EXPECT_EQ(130, s.waitForExit());
  EXPECT_EQ("0", lastCursorShape(s.rawOutput()));
}

// Ctrl-L draws the prompt's row and the answer again where they are, also for an answer that
// wrapped onto the next row with the cursor there.
TEST(LineEditing, CtrlLDrawsTheRowAgainInPlace) {
  AtRomPrompt p;
  PtySession& s = p.s;
  const std::string answer = std::string(52, 'a') + "bbbbbbbb";
  s.send(answer);
  ASSERT_TRUE(s.waitUntil([&] { return p.cursorAt(kRomRow + 1, 9); }, "the wrapped answer"));
  s.send("\x0c\x1b[Dc");
  ASSERT_TRUE(s.waitUntil([&] { return s.rowText(kRomRow + 1) == "bbbbbbbc"; }, "the edit"));
  EXPECT_EQ(kRomPrompt + std::string(52, 'a'), s.rowText(kRomRow));
  EXPECT_TRUE(p.cursorAt(kRomRow + 1, 9));
  EXPECT_EQ("", s.rowText(kRomRow + 2));
}

TEST(LineEditing, EditsThatComeWithTheEnterAreShownBeforeTheAnswerIsTaken) {
  // A paste, or keys typed faster than the screen is drawn, brings the edits and the Enter in
  // one read: the row must still show the shorter answer that is taken, not the longer one.
  AtRomPrompt p;
  p.s.send("quorv");
  ASSERT_TRUE(p.s.waitForText(kRomPrompt + "quorv"));
  p.s.send("\x7f\x7f\r");
  ASSERT_TRUE(p.s.waitForText("level number?? "));
  EXPECT_EQ(kRomPrompt + "quo", p.s.rowText(kRomRow));

  p.s.send("3xyz\x1b[D\x1b[D\x1b[D\x1b[3~\x1b[3~\x1b[3~\r");
  ASSERT_TRUE(p.s.waitForText("quo does not exist. Try a diffrent file name."));
  EXPECT_EQ("level number?? 3", p.s.rowText(kRomRow + 1));
}

TEST(LineEditing, EscClearsTheWholeLineOverTwoRows) {
  AtRomPrompt p;
  p.s.send(std::string(70, 'e'));
  ASSERT_TRUE(p.s.waitUntil([&p] { return p.cursorAt(kRomRow + 1, 19); }, "behind the typing"));
  p.s.send("\x1b");
  ASSERT_TRUE(p.s.waitUntil([&p] { return p.cursorAt(kRomRow, 29); }, "back at the start"));
  EXPECT_EQ("quorvanestone rom filename?", p.s.rowText(kRomRow));
  EXPECT_EQ("", p.s.rowText(kRomRow + 1));
  p.s.send("quorvane.nes\r");
  ASSERT_TRUE(p.s.waitForText("level number?? "));
  EXPECT_EQ(kRomPrompt + "quorvane.nes", p.s.rowText(kRomRow));
}

TEST(LineEditing, The256thCharacterRingsTheBellOnce) {
  AtRomPrompt p;
  p.s.send(std::string(256, 'a'));
  ASSERT_TRUE(p.s.waitUntil([&p] { return p.s.bellCount() == 1; }, "the bell"));
  ASSERT_TRUE(p.s.waitUntil([&p] { return p.cursorAt(kRomRow + 3, 44); }, "behind 255"));
  EXPECT_EQ(kRomPrompt + std::string(52, 'a'), p.s.rowText(kRomRow));
  EXPECT_EQ(std::string(80, 'a'), p.s.rowText(kRomRow + 1));
  EXPECT_EQ(std::string(80, 'a'), p.s.rowText(kRomRow + 2));
  EXPECT_EQ(std::string(43, 'a'), p.s.rowText(kRomRow + 3));
  p.s.send("\r");
  ASSERT_TRUE(p.s.waitForText("level number?? "));
  EXPECT_EQ("level number??", p.s.rowText(kRomRow + 4));
  EXPECT_EQ(1, p.s.bellCount());
}

TEST(LineEditing, AnswerEndingInColumn80LeavesNoEmptyRow) {
  AtRomPrompt p;
  p.s.send(std::string(52, 'z'));
  ASSERT_TRUE(p.s.waitForText(kRomPrompt + std::string(52, 'z')));
  p.s.send("\r");
  ASSERT_TRUE(p.s.waitForText("level number?? "));
  EXPECT_EQ("level number??", p.s.rowText(kRomRow + 1));
}

TEST(LineEditing, AnswerWrappingOnTheLastRowScrollsAndShrinksBack) {
  Workspace ws;
  ws.writeFiles();
  PtySession s(ws.dir.path());
  ASSERT_TRUE(s.waitForText(kModePrompt));
  // Each unknown mode answer takes three rows: the prompt with it, the message, "file mode?".
  for (int i = 0; i < 6; ++i) {
    s.send("x\r");
  }
  ASSERT_TRUE(s.waitUntil([&s] { return s.cursor().row == 25; }, "the prompt on the last row"));
  const std::string prompt = s.rowText(25);  // without its trailing blank
  ASSERT_EQ(38u, prompt.size());
  s.send(std::string(60, 'q'));
  ASSERT_TRUE(s.waitUntil([&s] { return s.cursor().row == 25 && s.cursor().column == 20; },
                          "the typing wrapped and scrolled"));
  EXPECT_EQ(prompt + " " + std::string(41, 'q'), s.rowText(24));
  EXPECT_EQ(std::string(19, 'q'), s.rowText(25));
  for (int i = 0; i < 30; ++i) {
    s.send("\x7f");
  }
  ASSERT_TRUE(s.waitUntil([&s] { return s.cursor().row == 24 && s.cursor().column == 70; },
                          "back on the prompt's row"));
  EXPECT_EQ(prompt + " " + std::string(30, 'q'), s.rowText(24));
  EXPECT_EQ("", s.rowText(25));
  s.send("\r");
  ASSERT_TRUE(s.waitForText("Invalid answer. R, O, or C."));
  ASSERT_TRUE(s.waitUntil([&s, &prompt] { return s.rowText(25) == prompt; }, "the prompt again"));
  EXPECT_EQ(prompt + " " + std::string(30, 'q'), s.rowText(22));
  EXPECT_EQ("Invalid answer. R, O, or C.", s.rowText(23));
  EXPECT_EQ("file mode?", s.rowText(24));
}

}  // namespace
}  // namespace qv::test
