#include "terminal/terminal_renderer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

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
  EXPECT_EQ("\x1b[0;37;40m\x1b[H\x1b[2J", r.take());
  (void)r.screen.setColours(kYellow, kRed);
  r.screen.clear();
  EXPECT_EQ("\x1b[93;41m\x1b[H\x1b[2J", r.take());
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

TEST(TerminalRenderer, RedrawsTheAnswerWithRelativeMoves) {
  Rendered r;
  r.screen.printRaw("name? ");
  (void)r.take();
  const Cell lead = r.screen.cellBeforeCursor();
  r.renderer.showAnswer(AnswerView{lead, 6, "ab", 2});
  // hide the cursor, back to the lead cell, lead and answer, cursor behind the answer
  EXPECT_EQ("\x1b[?25l\r\x1b[5C ab\r\x1b[8C\x1b[?25h", r.take());
  r.renderer.showAnswer(AnswerView{lead, 6, "a", 0});
  // the shorter answer blanks what the longer one left
  EXPECT_EQ("\x1b[?25l\r\x1b[5C a \r\x1b[6C\x1b[?25h", r.take());
  r.renderer.rewindAnswer();
  EXPECT_EQ("\r\x1b[5C ", r.take());
  r.renderer.rewindAnswer();
  EXPECT_EQ("", r.take());
}

TEST(TerminalRenderer, AnswerAcrossRowsMovesUpAndDown) {
  Rendered r;
  r.screen.printRaw(std::string(77, 'p') + "? ");
  (void)r.take();
  const Cell lead = r.screen.cellBeforeCursor();
  r.renderer.showAnswer(AnswerView{lead, 79, "abc", 1});
  EXPECT_EQ("\x1b[?25l\r\x1b[78C a\r\nbc\r\x1b[?25h", r.take());
  r.renderer.showAnswer(AnswerView{lead, 79, "abc", 3});
  EXPECT_EQ("\x1b[?25l\r\x1b[1A\x1b[78C a\r\nbc\r\x1b[2C\x1b[?25h", r.take());

  // Behind an answer that ends in column 80 the cursor stays there: the row below does not
  // exist yet.
  Rendered fresh;
  fresh.screen.printRaw(std::string(77, 'p') + "? ");
  (void)fresh.take();
  fresh.renderer.showAnswer(AnswerView{lead, 79, "a", 1});
  EXPECT_EQ("\x1b[?25l\r\x1b[78C a\x1b[?25h", fresh.take());
}

}  // namespace
}  // namespace qv
