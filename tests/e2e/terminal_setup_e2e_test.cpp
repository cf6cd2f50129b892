// Terminals as their users set them up: the terminal's own colours after every end of a run,
// every clear kept in the scrollback, a window resized during an answer, Tab, no colour where
// none is wanted, the Linux console's cursor, and keys typed in the plain line mode.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "console/console.h"
#include "e2e/pty_session.h"
#include "e2e/rom_dialogue.h"
#include "support/workspace.h"

namespace qv::test {
namespace {

// What the program writes last at every end on a terminal: the colours reset before its last
// line end (CR LF, which the pty's output processing makes CR CR LF), the rest of the screen
// erased in the terminal's own colours; then the terminal's reset, which the exit and every
// signal write.
constexpr const char* kRunEnd = "\x1b[0m\r\r\n\x1b[J";
constexpr const char* kTerminalReset = "\x18\x1b[0m\x1b[J\x1b[?25h\x1b[0 q";

void answerHeaderQuestions(PtySession& s) {
  for (const char* question : {"change time? ", "change crystal requirement? ",
                               "change x start pos? ", "change y start pos? "}) {
    ASSERT_TRUE(s.waitForText(question));
    s.sendLine("n");
  }
}

TEST(TerminalSetupE2e, EveryEndGivesTheTerminalItsOwnColoursBeforeTheLastLineEnd) {
  struct {
    const char* what;
    std::function<void(PtySession&)> run;
    int status;
  } kEnds[] = {
      {"the map's end",
       [](PtySession& s) {
         openRomLevel(s, "1");
         answerHeaderQuestions(s);
       },
       0},
      {"an export",
       [](PtySession& s) {
         ASSERT_TRUE(s.waitForText(kModePrompt));
         s.sendLine("c");
         ASSERT_TRUE(s.waitForText("original quorvanestone rom? "));
         s.sendLine(kDefaultRomName);
         ASSERT_TRUE(s.waitForText("6 letter level name? "));
         s.sendLine("castle");
         ASSERT_TRUE(s.waitForText("level number?? "));
         s.sendLine("1");
       },
       0},
      {"the break",
       [](PtySession& s) {
         ASSERT_TRUE(s.waitForText(kModePrompt));
         s.send("ab\x03");
         ASSERT_TRUE(s.waitForText("Hit any key to return to system"));
         s.send("k");
       },
       130},
      {"a failure that ends the run",
       [](PtySession& s) {
         ASSERT_TRUE(s.waitForText(kModePrompt));
         s.sendLine("r");
         ASSERT_TRUE(s.waitForText(kRomPrompt));
         s.sendLine("missing.nes");
         ASSERT_TRUE(s.waitForText("level number?? "));
         s.sendLine("1");
       },
       1},
  };
  for (const auto& end : kEnds) {
    SCOPED_TRACE(end.what);
    Workspace ws;
    ws.writeFiles();
    PtySession s(ws.dir.path());
    end.run(s);
    EXPECT_EQ(end.status, s.waitForExit());
    EXPECT_TRUE(s.rawOutput().ends_with(std::string(kRunEnd) + kTerminalReset))
        << testing::PrintToString(s.rawOutput().substr(s.rawOutput().size() - 40));
    expectTerminalGivenBack(s);
  }
}

TEST(TerminalSetupE2e, ASignalGivesTheTerminalItsOwnColoursBelowTheCursor) {
  Workspace ws;
  ws.writeFiles();
  PtySession s(ws.dir.path());
  ASSERT_TRUE(s.waitForText(kModePrompt));
  s.send("ab");
  ASSERT_TRUE(s.waitForText(std::string(kModePrompt) + "ab"));
  s.sendSignal(SIGTERM);
  EXPECT_EQ(128 + SIGTERM, s.waitForExit());
  EXPECT_TRUE(s.rawOutput().ends_with(kTerminalReset));
  expectTerminalGivenBack(s);
}

// The restart after a dump was opened clears the screen as the start does: the first page
// ("indivdual level name? ...", "sucess") scrolls into the scrollback rather than being erased.
TEST(TerminalSetupE2e, TheClearAfterADumpWasOpenedKeepsTheFirstPageInTheScrollback) {
  constexpr PtySize kTall{40, 80};
  Workspace ws;
  ws.writeFiles();
  ws.dir.write("flat1.ono", "ZUNK LEVEL DUMP!" + std::string(347, '\0'));
  PtySession s(ws.dir.path(), {QVEDIT_BINARY}, {}, kTall);
  ASSERT_TRUE(s.waitForText(kModePrompt));
  const int shellRows = s.scrollbackSize();
  EXPECT_EQ(kTall.rows, shellRows) << "the first clear scrolls the whole tall screen";
  s.sendLine("o");
  ASSERT_TRUE(s.waitForText("indivdual level name? "));
  s.sendLine("flat1.ono");
  ASSERT_TRUE(s.waitForText("change time? "));
  // The whole screen went up: every row of the first page, then the rest of the tall screen.
  ASSERT_EQ(shellRows + kTall.rows, s.scrollbackSize());
  std::vector<std::string> page;
  for (int row = shellRows + 1; row <= s.scrollbackSize(); ++row) {
    page.push_back(s.scrollbackRow(row));
  }
  EXPECT_EQ("+----+---------------------------------+", page.at(0));
  EXPECT_NE(page.end(), std::find(page.begin(), page.end(), "file mode?"));
  EXPECT_NE(page.end(), std::find(page.begin(), page.end(), "indivdual level name? flat1.ono"));
  EXPECT_NE(page.end(), std::find(page.begin(), page.end(), "sucess"));
  // And the screen shows the banner again from its first row.
  EXPECT_EQ("+----+---------------------------------+", s.rowText(1));
  answerHeaderQuestions(s);
  EXPECT_EQ(0, s.waitForExit());
}

// A window narrowed to 40 columns in the middle of a typed answer: the prompt's row and the
// answer are drawn again on a fresh row at the new width, and every edit after it shows the
// answer that is then taken.
TEST(TerminalSetupE2e, AResizeDuringAnAnswerRedrawsItAtTheNewWidth) {
  Workspace ws;
  ws.writeFiles();
  PtySession s(ws.dir.path());
  ASSERT_TRUE(s.waitForText(kModePrompt));
  s.sendLine("r");
  ASSERT_TRUE(s.waitForText(kRomPrompt));
  const int promptRow = s.cursor().row;
  s.send("abcdefghijklmnopqrst");
  ASSERT_TRUE(s.waitForText(kRomPrompt + "abcdefghijklmnopqrst"));

  s.resizeWindow({PtySession::kRows, 40});
  const int fresh = promptRow + 1;
  // The prompt (28 columns) and 12 characters, then the rest on the row below.
  ASSERT_TRUE(s.waitUntil([&] { return s.rowText(fresh + 1) == "mnopqrst"; }, "the redraw"));
  EXPECT_TRUE(cellsShow(s, fresh, 1, kRomPrompt + "abcdefghijkl", kLightGrey, kBlack));
  EXPECT_TRUE(cellsShow(s, fresh + 1, 1, "mnopqrst", kLightGrey, kBlack));
  EXPECT_EQ(fresh + 1, s.cursor().row);
  EXPECT_EQ(9, s.cursor().column);

  // Home, Ins, two characters inserted in front, one taken back with Backspace; then End and
  // two Backspaces: the answer's rows move across the row end both ways.
  s.send("\x1b[H\x1b[2~ZY\x7f\x1b[F\x7f\x7f");
  ASSERT_TRUE(s.waitUntil([&] { return s.rowText(fresh + 1) == "lmnopqr"; }, "the edits"));
  EXPECT_TRUE(cellsShow(s, fresh, 1, kRomPrompt + "Zabcdefghijk", kLightGrey, kBlack));
  EXPECT_TRUE(cellsShow(s, fresh + 1, 1, "lmnopqr", kLightGrey, kBlack));
  EXPECT_TRUE(cellsShow(s, fresh + 1, 8, "  ", kLightGrey, kBlack)) << "the deleted ones";
  EXPECT_EQ(fresh + 1, s.cursor().row);
  EXPECT_EQ(8, s.cursor().column);

  // Ctrl-L draws it again from the prompt's row, and typing goes on behind it.
  s.send("\x0c!");
  ASSERT_TRUE(s.waitUntil([&] { return s.rowText(fresh + 1) == "lmnopqr!"; }, "Ctrl-L"));
  EXPECT_TRUE(cellsShow(s, fresh, 1, kRomPrompt + "Zabcdefghijk", kLightGrey, kBlack));
  EXPECT_EQ("", s.rowText(fresh + 2));

  // The answer taken is the one shown.
  s.send("\r");
  ASSERT_TRUE(s.waitForText("level number?? "));
  s.sendLine("1");
  ASSERT_TRUE(s.waitForText("Zabcdefghijklmnopqr! does not exist."));
  EXPECT_EQ(1, s.waitForExit());
  expectTerminalGivenBack(s);
}

// A prompt longer than the new width: drawn again across two rows, the answer behind it on
// the second, and Ctrl-L draws both again from the first.
TEST(TerminalSetupE2e, AResizeBelowThePromptsWidthWrapsThePromptToo) {
  constexpr int kWidth = 30;
  const std::string prompt = kModePrompt;
  Workspace ws;
  ws.writeFiles();
  PtySession s(ws.dir.path());
  ASSERT_TRUE(s.waitForText(prompt));
  const int promptRow = s.cursor().row;
  s.send("ab");
  ASSERT_TRUE(s.waitForText(prompt + "ab"));
  s.resizeWindow({PtySession::kRows, kWidth});
  const int fresh = promptRow + 1;
  const std::string secondRow = prompt.substr(kWidth);
  ASSERT_TRUE(s.waitUntil([&] { return s.rowText(fresh + 1) == secondRow + "ab"; }, "the redraw"));
  EXPECT_EQ(prompt.substr(0, kWidth), s.rowText(fresh));
  s.send("\x1b[D\x1b[DX\x0cY");
  ASSERT_TRUE(s.waitUntil([&] { return s.rowText(fresh + 1) == secondRow + "XY"; }, "the edit"));
  EXPECT_EQ(prompt.substr(0, kWidth), s.rowText(fresh));
  EXPECT_EQ(fresh + 1, s.cursor().row);
  EXPECT_EQ(static_cast<int>(secondRow.size()) + 3, s.cursor().column);
  EXPECT_EQ("", s.rowText(fresh + 2));
  s.send("\x03");
  ASSERT_TRUE(s.waitForText("Hit any key to return"));
  s.send("k");
  EXPECT_EQ(130, s.waitForExit());
}

TEST(TerminalSetupE2e, TabIsIgnoredAtATerminal) {
  Workspace ws;
  ws.writeFiles();
  PtySession s(ws.dir.path());
  ASSERT_TRUE(s.waitForText(kModePrompt));
  s.sendLine("r");
  ASSERT_TRUE(s.waitForText(kRomPrompt));
  s.send("quorv\t\tx");
  ASSERT_TRUE(s.waitForText(kRomPrompt + "quorvx"));
  s.send("\r");
  ASSERT_TRUE(s.waitForText("level number?? "));
  s.sendLine("1");
  ASSERT_TRUE(s.waitForText("quorvx does not exist. Try a diffrent file name."));
  EXPECT_EQ(1, s.waitForExit());
  EXPECT_EQ(0, s.bellCount());
}

// An SGR with a colour parameter: 30..37, 39, 40..47, 49, 90..97, 100..107, 38 and 48.
bool hasColourSequence(const std::string& raw) {
  static const std::regex sgr("\x1b\\[([0-9;]*)m");
  for (auto it = std::sregex_iterator(raw.begin(), raw.end(), sgr); it != std::sregex_iterator();
       ++it) {
    const std::string parameters = (*it)[1];
    std::size_t from = 0;
    while (from <= parameters.size()) {
      const std::size_t to = std::min(parameters.find(';', from), parameters.size());
      const std::string parameter = parameters.substr(from, to - from);
      const int code = parameter.empty() ? 0 : std::stoi(parameter);
      if ((code >= 30 && code <= 49) || (code >= 90 && code <= 107)) {
        return true;
      }
      from = to + 1;
    }
  }
  return false;
}

TEST(TerminalSetupE2e, NoColourForNoColorOrATerminalWithoutColour) {
  struct {
    const char* what;
    std::vector<std::string> command;
  } kTerms[] = {
      {"NO_COLOR=1", {"/usr/bin/env", "NO_COLOR=1", QVEDIT_BINARY}},
      {"TERM=xterm-mono", {"/usr/bin/env", "TERM=xterm-mono", QVEDIT_BINARY}},
      {"TERM=screen-m", {"/usr/bin/env", "TERM=screen-m", QVEDIT_BINARY}},
      {"TERM=vt100", {"/usr/bin/env", "TERM=vt100", QVEDIT_BINARY}},
      {"TERM=vt102", {"/usr/bin/env", "TERM=vt102", QVEDIT_BINARY}},
      {"TERM=vt220", {"/usr/bin/env", "TERM=vt220", QVEDIT_BINARY}},
  };
  for (const auto& term : kTerms) {
    SCOPED_TRACE(term.what);
    Workspace ws;
    ws.writeFiles();
    PtySession s(ws.dir.path(), term.command);
    ASSERT_TRUE(s.waitForText(kModePrompt));
    const int promptRow = s.cursor().row;
    // The banner in the terminal's own colours, and the hidden row (black on black) blank.
    EXPECT_TRUE(cellsShow(s, 1, 1, "+----+", kDefaultColour, kDefaultColour));
    EXPECT_EQ("file mode?", s.rowText(promptRow - 1));
    EXPECT_EQ("", s.rowText(promptRow - 2)) << "the hidden row stays hidden";
    // A wrong answer shows the row's text, now in grey: seen.
    s.sendLine("x");
    ASSERT_TRUE(s.waitForText("Invalid answer. R, O, or C."));
    // Editing and the cursor's shape as on any terminal.
    s.send("\x1b[2~");
    ASSERT_TRUE(s.waitUntil([&] { return s.rawOutput().ends_with("\x1b[1 q"); }, "a block"));
    s.send("\x03");
    ASSERT_TRUE(s.waitForText("Hit any key to return to system"));
    s.send("k");
    EXPECT_EQ(130, s.waitForExit());
    EXPECT_FALSE(hasColourSequence(s.rawOutput()));
    expectTerminalGivenBack(s);
  }
}

TEST(TerminalSetupE2e, TheLinuxConsoleGetsNoCursorShape) {
  Workspace ws;
  ws.writeFiles();
  PtySession s(ws.dir.path(), {"/usr/bin/env", "TERM=linux", QVEDIT_BINARY});
  ASSERT_TRUE(s.waitForText(kModePrompt));
  s.send("a\x1b[2~b\x1b[2~\x7f\r");
  ASSERT_TRUE(s.waitForText("Invalid answer. R, O, or C."));
  s.send("\x03");
  ASSERT_TRUE(s.waitForText("Hit any key to return to system"));
  s.send("k");
  EXPECT_EQ(130, s.waitForExit());
  EXPECT_TRUE(hasColourSequence(s.rawOutput())) << "the Linux console has colours";
  EXPECT_FALSE(std::regex_search(s.rawOutput(), std::regex("\x1b\\[[0-9]* q")));
  EXPECT_TRUE(s.rawOutput().ends_with("\x18\x1b[0m\x1b[J\x1b[?25h"));
  expectTerminalGivenBack(s);
}

// The terminal's own line editing does not know the arrow keys: their sequences come with the
// line, and are dropped from the answer, so no file is named with an ESC.
TEST(TerminalSetupE2e, ThePlainLineModeDropsTheSequenceOfAKeyTyped) {
  Workspace ws;
  ws.writeFiles();
  PtySession s(ws.dir.path(), {"/usr/bin/env", "TERM=dumb", QVEDIT_BINARY});
  ASSERT_TRUE(s.waitForText(kModePrompt));
  s.sendLine("c");
  ASSERT_TRUE(s.waitForText("original quorvanestone rom? "));
  s.sendLine(kDefaultRomName);
  ASSERT_TRUE(s.waitForText("6 letter level name? "));
  s.send("hello\x1b[DX\x1bOA\r");
  ASSERT_TRUE(s.waitForText("level number?? "));
  s.sendLine("1");
  ASSERT_TRUE(s.waitForText("success!"));
  EXPECT_EQ(0, s.waitForExit());
  EXPECT_TRUE(std::filesystem::exists(ws.dir.path() / "helloX1.ono"));
  for (const auto& entry : std::filesystem::directory_iterator(ws.dir.path())) {
    EXPECT_EQ(std::string::npos, entry.path().filename().string().find('\x1b'))
        << entry.path().filename();
  }
}

}  // namespace
}  // namespace qv::test
