#include "terminal/terminal_renderer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/screen_model.h"

namespace qv {
namespace {

struct Rendered {
  std::string written;
  TerminalRenderer renderer{[this](std::string_view bytes) { written += bytes; }};
  ScreenModel screen{renderer};

  // What the screen's operations so far wrote, from the last call on.
  std::string take() {
    renderer.flush();
    std::string bytes = written;
    written.clear();
    return bytes;
  }
};

TEST(TerminalRenderer, MapsPcColoursToTerminalColoursByColour) {
  struct {
    int foreground;
    int background;
    const char* sgr;
  } kCases[] = {
      {kLightGrey, kBlack, "\x1b[0;37;40m"},
      {kBlack, kBlack, "\x1b[0;30;40m"},
      {kBlue, kBlack, "\x1b[0;34;40m"},
      {kGreen, kBlack, "\x1b[0;32;40m"},
      {kCyan, kBlack, "\x1b[0;36;40m"},
      {kRed, kBlack, "\x1b[0;31;40m"},
      {kMagenta, kBlack, "\x1b[0;35;40m"},
      {kBrown, kBlack, "\x1b[0;33;40m"},
      {kDarkGrey, kBlack, "\x1b[0;90;40m"},
      {kLightBlue, kBlack, "\x1b[0;94;40m"},
      {kLightCyan, kBlack, "\x1b[0;96;40m"},
      {kLightRed, kBlack, "\x1b[0;91;40m"},
      {kYellow, kBlack, "\x1b[0;93;40m"},
      {kWhite, kBlack, "\x1b[0;97;40m"},
      // blinking foregrounds
      {16 + kRed, kBlack, "\x1b[0;5;31;40m"},
      {31, kBlack, "\x1b[0;5;97;40m"},
      // backgrounds, 8..15 shown as n - 8
      {kBlack, kBlue, "\x1b[0;30;44m"},
      {kBlack, kBrown, "\x1b[0;30;43m"},
      {kBlack, kLightGrey, "\x1b[0;30;47m"},
      {kBlack, kLightBlue, "\x1b[0;30;44m"},
      {kBlack, kWhite, "\x1b[0;30;47m"},
  };
  for (const auto& c : kCases) {
    Rendered r;
    ASSERT_EQ(Failure::none, r.screen.setColours(c.foreground, c.background));
    r.screen.printRaw("x");
    EXPECT_EQ(std::string(c.sgr) + "x", r.take()) << c.foreground << " on " << c.background;
  }
}

TEST(TerminalRenderer, EmitsColoursOnlyWhereTheyChange) {
  Rendered r;
  r.screen.printRaw("ab");
  (void)r.screen.setColours(kYellow, std::nullopt);
  (void)r.screen.setColours(kLightGrey, std::nullopt);
  r.screen.printRaw("c");
  (void)r.screen.setColours(kYellow, kBlue);
  r.screen.printRaw("d");
  (void)r.screen.setColours(20, kBlue);
  r.screen.printRaw("e");
  (void)r.screen.setColours(kRed, kBlue);
  r.screen.printRaw("f");
  EXPECT_EQ("\x1b[0;37;40mabc\x1b[93;44md\x1b[5;31me\x1b[25mf", r.take());
}

TEST(TerminalRenderer, ClearIsHomeAndEraseInTheCurrentBackground) {
  Rendered r;
  r.screen.clear();
  // Every clear scrolls the screen into the scrollback first: the user's before the run, and
  // an earlier page of the run.
  const std::string scroll = "\x1b[24B" + std::string(24, '\n');
  EXPECT_EQ(scroll + "\x1b[0;37;40m\x1b[H\x1b[2J", r.take());
  (void)r.screen.setColours(kYellow, kRed);
  r.screen.clear();
  EXPECT_EQ(scroll + "\x1b[93;41m\x1b[H\x1b[2J", r.take());
}

TEST(TerminalRenderer, TheTypingModeIsTheCursorsShapeSentOnlyWhenItChanges) {
  Rendered r;
  r.renderer.showTypingMode(TypingMode::overwrite);
  EXPECT_EQ("\x1b[3 q", r.take()) << "a blinking underline";
  r.renderer.showTypingMode(TypingMode::overwrite);
  EXPECT_EQ("", r.take());
  r.renderer.showTypingMode(TypingMode::insert);
  EXPECT_EQ("\x1b[1 q", r.take()) << "a blinking block";
  r.renderer.showTypingMode(TypingMode::none);
  EXPECT_EQ("\x1b[0 q", r.take()) << "the user's own";
  r.renderer.showTypingMode(TypingMode::none);
  EXPECT_EQ("", r.take());
  // Given back, the terminal got its own shape again: the mode is sent anew.
  r.renderer.showTypingMode(TypingMode::insert);
  r.renderer.deviceReturned();
  r.renderer.showTypingMode(TypingMode::insert);
  EXPECT_EQ("\x1b[1 q\r\x1b[1 q", r.take());
}

TEST(TerminalRenderer, LineEndsAndWrapsAreCarriageReturnLineFeed) {
  Rendered r;
  r.screen.printRaw("a");
  r.screen.endLine();
  EXPECT_EQ("\x1b[0;37;40ma\r\n", r.take());

  // The wrap behind column 80 is written out, so a wider terminal shows the same rows; a line
  // end right after column 80 is one row end.
  r.screen.printRaw(std::string(80, 'b') + "c");
  EXPECT_EQ(std::string(80, 'b') + "\r\nc", r.take());
  r.screen.printRaw(std::string(79, 'd'));
  r.screen.endLine();
  EXPECT_EQ(std::string(79, 'd') + "\r\n", r.take());

  // A row that scrolls in takes the current background.
  (void)r.screen.setColours(kWhite, kBlue);
  r.screen.endLine();
  EXPECT_EQ("\x1b[44m\r\n", r.take());
}

TEST(TerminalRenderer, BellAndBuffering) {
  Rendered r;
  r.screen.printRaw("a");
  r.screen.bell();
  EXPECT_EQ("", r.written);
  EXPECT_EQ("\x1b[0;37;40ma\a", r.take());
  r.renderer.flush();
  EXPECT_EQ("", r.written);
}

// Reads the reference table of glyphs: byte -> UTF-8 of its code point.
std::vector<std::string> referenceGlyphs() {
  std::ifstream file(QVEDIT_VECTORS_DIR "/cp437.tsv");
  std::vector<std::string> glyphs(256);
  std::string line;
  std::getline(file, line);
  int rows = 0;
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    std::string byte, hex, unicode;
    std::getline(fields, byte, '\t');
    std::getline(fields, hex, '\t');
    std::getline(fields, unicode, '\t');
    const unsigned long codePoint = std::stoul(unicode.substr(2), nullptr, 16);
    std::string utf8;
    if (codePoint < 0x80) {
      utf8 += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
      utf8 += static_cast<char>(0xC0 | (codePoint >> 6));
      utf8 += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
      utf8 += static_cast<char>(0xE0 | (codePoint >> 12));
      utf8 += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    glyphs.at(std::stoul(byte)) = utf8;
    ++rows;
  }
  EXPECT_EQ(256, rows) << "cannot read " QVEDIT_VECTORS_DIR "/cp437.tsv";
  return glyphs;
}

TEST(TerminalRenderer, ShowsEveryByteAsItsGlyph) {
  const std::vector<std::string> glyphs = referenceGlyphs();
  for (int byte = 0; byte < 256; ++byte) {
    Rendered r;
    r.screen.printRaw("a");
    (void)r.take();
    r.screen.printRaw(Text(1, static_cast<char>(byte)));
    EXPECT_EQ(glyphs[static_cast<std::size_t>(byte)], r.take()) << "byte " << byte;
  }
}

TEST(TerminalRenderer, NoByteOfATextReachesTheTerminalAsAControl) {
  Rendered r;
  Text all;
  for (int byte = 0; byte < 256; ++byte) {
    all += static_cast<char>(byte);
  }
  r.screen.printRaw(all);
  const std::string bytes = r.take();
  // Only the SGR at the start and the three wraps are control bytes.
  std::string controls;
  for (const char c : bytes) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 0x20 || code == 0x7F) {
      controls += c;
    }
  }
  EXPECT_EQ("\x1b\r\n\r\n\r\n", controls);
}

// One edit of the answer: the line and cursor after it, and the bytes the terminal gets.
struct EditStep {
  const char* text;
  std::size_t cursor;
  const char* bytes;
};

void expectSteps(Rendered& r, int leadColumn, const std::vector<EditStep>& steps) {
  const Cell lead = r.screen.cellBeforeCursor();
  for (const EditStep& step : steps) {
    r.renderer.showAnswer(AnswerView{lead, leadColumn, step.text, step.cursor});
    EXPECT_EQ(step.bytes, r.take()) << "to \"" << step.text << "\" cursor " << step.cursor;
  }
}

TEST(TerminalRenderer, WritesOnlyWhatAnEditChanged) {
  Rendered r;
  r.screen.printRaw("name? ");
  (void)r.take();
  expectSteps(r, 6,
              {
                  {"a", 1, "a"},                // appended: the character itself
                  {"ab", 2, "b"},               //
                  {"ab", 1, "\b"},              // Left
                  {"ax", 2, "x"},               // overwritten
                  {"ax", 0, "\b\b"},            // Home
                  {"zax", 1, "zax\b\b"},        // inserted: the rest, and back
                  {"zx", 1, "x \b\b"},          // deleted: the rest, a blank, and back
                  {"zx", 2, "\x1b[C"},          // End
                  {"zx", 2, ""},                // nothing changed
                  {"", 0, "\b\b  \b\b"},        // Esc: blanks over the line
                  {"abcdefgh", 8, "abcdefgh"},  //
                  {"abcdefgh", 1, "\x1b[7D"},   // far left: one move
                  {"abcdefgh", 0, "\b"},        //
                  {"abcdefgh", 8, "\x1b[8C"},   //
              });
  r.renderer.rewindAnswer();
  // Back to the lead cell, drawn again, behind which the finished answer is printed.
  EXPECT_EQ("\x1b[9D ", r.take());
  r.renderer.rewindAnswer();
  EXPECT_EQ("", r.take());
}

TEST(TerminalRenderer, AnswerAcrossRowsMovesUpAndDown) {
  Rendered r;
  r.screen.printRaw(std::string(77, 'p') + "? ");
  (void)r.take();
  expectSteps(r, 79,
              {
                  {"abc", 1, "a\r\nbc\r"},
                  {"abc", 3, "\x1b[2C"},
                  {"abc", 0, "\r\x1b[1A\x1b[79C"},
                  {"xbc", 1, "x\r\x1b[1B"},  // from behind column 80: by column 1
                  {"xbc", 2, "\x1b[C"},
              });

  // Behind an answer that ends in column 80 the cursor stays there: the row below does not
  // exist yet, and it is reached again by drawing the last cell again.
  Rendered fresh;
  fresh.screen.printRaw(std::string(77, 'p') + "? ");
  (void)fresh.take();
  expectSteps(fresh, 79,
              {
                  {"a", 1, "a"},
                  {"a", 0, "\r\x1b[79C"},
                  {"a", 1, "a"},
                  // Appended from further left: the new row is reached by a line end, since a
                  // move down does not scroll at the terminal's bottom row.
                  {"a", 0, "\r\x1b[79C"},
                  {"ab", 2, "\r\nb"},
                  {"ab", 0, "\r\x1b[1A\x1b[79C"},
                  {"ab", 2, "\r\x1b[1B\x1b[C"},
              });

  // A prompt that ends in column 80: the answer's first row is still to come.
  Rendered full;
  full.screen.printRaw(std::string(78, 'p') + "? ");
  (void)full.take();
  expectSteps(full, 80,
              {
                  {"a", 1, "\r\na"},
                  {"a", 0, "\b"},
              });
  full.renderer.rewindAnswer();
  EXPECT_EQ("\r\x1b[1A\x1b[79C ", full.take());
}

TEST(TerminalRenderer, ALongChangeIsDrawnWithTheCursorHidden) {
  Rendered r;
  r.screen.printRaw("name? ");
  (void)r.take();
  const std::string pasted(50, 'p');
  expectSteps(r, 6, {{pasted.c_str(), 50, ("\x1b[?25l" + pasted + "\x1b[?25h").c_str()}});
}

TEST(TerminalRenderer, AfterTheTerminalWasLentTheAnswerAndColoursAreDrawnAfresh) {
  bool lent = false;
  std::string written;
  TerminalRenderer renderer([&written](std::string_view bytes) { written += bytes; },
                            [&lent] { return std::exchange(lent, false); });
  ScreenModel screen(renderer);
  screen.printRaw("n? ");
  const Cell lead = screen.cellBeforeCursor();
  renderer.showAnswer(AnswerView{lead, 3, "ab", 2});
  renderer.flush();
  written.clear();

  // Stopped and continued while the map is drawn: the pen is set again before the next cell.
  lent = true;
  screen.printRaw("c");
  renderer.flush();
  EXPECT_EQ("\x1b[0;37;40mc", written);
  written.clear();

  // At a prompt the answer's row is drawn again from column 1, and then the whole answer.
  renderer.deviceReturned();
  renderer.printCell(lead);
  renderer.showAnswer(AnswerView{lead, 1, "ab", 1});
  renderer.flush();
  EXPECT_EQ("\r\x1b[0;37;40m ab\b", written);
}

// A renderer with chosen abilities, its screen and what it wrote.
struct RenderedWith {
  explicit RenderedWith(TerminalAbilities abilities)
      : renderer([this](std::string_view bytes) { written += bytes; }, {},
                 TerminalRenderer::kUnknownRows, abilities) {}
  std::string take() {
    renderer.flush();
    return std::exchange(written, {});
  }
  std::string written;
  TerminalRenderer renderer;
  ScreenModel screen{renderer};
};

TEST(TerminalRenderer, TheRunsEndResetsTheColoursBeforeItsLastLineEndsAndErasesBelow) {
  Rendered r;
  r.screen.printRaw("a");
  (void)r.screen.setColours(kWhite, kBlue);
  r.screen.endLine();
  r.screen.endLine();
  r.renderer.giveBack();
  // The background the line ends were to scroll in goes: the terminal's own instead.
  EXPECT_EQ("\x1b[0;37;40ma\x1b[0m\r\n\r\n\x1b[J", r.take());

  // Line ends already written out: the erase below gives their rows the terminal's colours.
  Rendered flushed;
  flushed.screen.printRaw("a");
  flushed.screen.endLine();
  EXPECT_EQ("\x1b[0;37;40ma\r\n", flushed.take());
  flushed.renderer.giveBack();
  EXPECT_EQ("\x1b[0m\x1b[J", flushed.take());

  // After a cell: the reset where the cursor stands.
  Rendered midRow;
  midRow.screen.printRaw("a");
  midRow.renderer.giveBack();
  EXPECT_EQ("\x1b[0;37;40ma\x1b[0m\x1b[J", midRow.take());
}

TEST(TerminalRenderer, WithoutColoursNoColourIsSentAndHiddenTextStaysHidden) {
  RenderedWith r(TerminalAbilities{.colours = false, .cursorShape = true});
  r.screen.printRaw("a");
  (void)r.screen.setColours(kYellow, kBlue);
  r.screen.printRaw("b");
  (void)r.screen.setColours(kBlack, kBlack);
  r.screen.printRaw("hidden");
  (void)r.screen.setColours(kBlue, kBlue + 8);
  r.screen.printRaw("x");
  (void)r.screen.setColours(kRed + 16, kBlack);
  r.screen.printRaw("blink");
  (void)r.screen.setColours(kRed, std::nullopt);
  r.screen.endLine();
  r.screen.clear();
  // Blinking is no colour: it is kept.
  EXPECT_EQ(
      "\x1b[0mab       \x1b[5mblink\r\n\x1b[24B" + std::string(24, '\n') + "\x1b[25m\x1b[H\x1b[2J",
      r.take());
  // The typing's cursor shape as on any terminal.
  r.renderer.showTypingMode(TypingMode::insert);
  EXPECT_EQ("\x1b[1 q", r.take());
}

TEST(TerminalRenderer, TheLinuxConsoleGetsNoCursorShape) {
  RenderedWith r(TerminalAbilities{.colours = true, .cursorShape = false});
  for (const TypingMode mode : {TypingMode::overwrite, TypingMode::insert, TypingMode::none}) {
    r.renderer.showTypingMode(mode);
  }
  EXPECT_EQ("", r.take());
}

// After the width changed the answer is drawn again below its rows, from a fresh row cleared
// to the end, and wraps at the new width; Ctrl-L goes back to where the prompt's row begins.
TEST(TerminalRenderer, ANewWidthMovesTheAnswerToAFreshRowAndWrapsItThere) {
  Rendered r;
  r.screen.printRaw(std::string(12, 'p') + "? ");
  (void)r.take();
  const Cell lead = r.screen.cellBeforeCursor();
  expectSteps(r, 14, {{"abcdefgh", 8, "abcdefgh"}, {"abcdefgh", 2, "\x1b[6D"}});
  // A width before the answer is shown only sets where it wraps.
  r.renderer.widthChanged(10);
  EXPECT_EQ("\r\n\x1b[J", r.take());
  for (int column = 1; column <= 14; ++column) {
    r.renderer.printCell(r.screen.cellAt(1, column));
  }
  EXPECT_EQ(std::string(10, 'p') + "pp? ", r.take());
  // The lead in column 4 of the second row: the answer goes on there and wraps at column 10.
  expectSteps(r, 14,
              {
                  {"abcdefgh", 8, "abcdef\r\ngh"},
                  {"abcdefgh", 0, "\r\x1b[1A\x1b[4C"},
              });
  // Ctrl-L: back to the first row's column 1, erased from there.
  r.renderer.restartAnswerRow();
  EXPECT_EQ("\r\x1b[1A\x1b[J", r.take());
  (void)lead;

  // A width told before any answer moves nothing.
  Rendered before;
  before.renderer.widthChanged(40);
  EXPECT_EQ("", before.take());
}

}  // namespace
}  // namespace qv
