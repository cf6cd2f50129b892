/*
 * Draws through a ScreenModel and compares the bytes its TranscriptOutput hands to a sink. Each
 * test asks for the text at the end, which flushes first so that an unfinished row counts too. The
 * cases cover row ends, glyph encoding, unseen colours and clearing.
 */
#include "transcript/transcript_output.h"

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/screen_model.h"

namespace qv {
namespace {

// The order of members matters: output needs written, and screen needs output. The sink holds
// this, so a Transcript must stay where it was built.
struct Transcript {
  std::string written;
  TranscriptOutput output{[this](std::string_view bytes) { written += bytes; }};
  ScreenModel screen{output};

  std::string text() {
    output.flush();
    return written;
  }
};

TEST(TranscriptOutput, OneLineFeedPerRowAndGlyphsInUtf8) {
  Transcript t;
  t.screen.printItem("level\x01");
  t.screen.endLine();
  t.screen.printRaw(std::string(80, 'a') + "b");
  t.screen.endLine();
  // Exactly 80 characters fill the row; the endLine after them must not add an empty one.
  t.screen.printRaw(std::string(80, 'c'));
  t.screen.endLine();
  t.screen.bell();
  EXPECT_EQ("level\u263a\n" + std::string(80, 'a') + "\nb\n" + std::string(80, 'c') + "\n",
            t.text());
}

TEST(TranscriptOutput, TextThatCannotBeSeenIsWrittenAsBlanks) {
  struct {
    int foreground;
    int background;
    bool seen;
  } kCases[] = {
      {kBlack, kBlack, false},   {kLightGrey, kBlack, true},
      {kBlue, kBlue, false},     {kBlue, kLightBlue, false},  // background 9 shows as 1
      {16 + kRed, kRed, false},                               // blinking red on red
      {kDarkGrey, kBlack, true}, {kLightBlue, kBlue, true},
  };
  for (const auto& c : kCases) {
    Transcript t;
    ASSERT_EQ(Failure::none, t.screen.setColours(c.foreground, c.background));
    t.screen.printItem("Hi");
    EXPECT_EQ(c.seen ? "Hi" : "  ", t.text()) << c.foreground << " on " << c.background;
  }
}

TEST(TranscriptOutput, ClearStartsANewRowOnlyAfterAnUnfinishedOne) {
  Transcript t;
  t.screen.clear();
  EXPECT_EQ("", t.text());
  t.screen.printItem("banner");
  t.screen.endLine();
  // The row has already ended here, so this clear adds nothing; the next one ends "prompt? ".
  t.screen.clear();
  t.screen.printItem("prompt? ");
  t.screen.clear();
  t.screen.printItem("x");
  EXPECT_EQ("banner\nprompt? \nx", t.text());
}

}  // namespace
}  // namespace qv
