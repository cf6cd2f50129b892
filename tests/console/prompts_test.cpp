/*
 * Checks prompts at two levels: readTextAnswer alone, as a table of lines and results, and the
 * asking functions run against a screen. For these a scripted reader hands out one line per
 * attempt and echoes it, so a rejected line shows in the rows between two prompts.
 */
#include "console/prompts.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "base/number_syntax.h"
#include "support/console_fakes.h"
#include "support/screen_of.h"

namespace qv {
namespace {

TEST(Prompts, TextSyntax) {
  struct {
    const char* line;
    std::optional<Text> answer;
  } kCases[] = {
      // blanks before the answer skipped, trailing spaces removed, nothing folded
      {"  quorvane.nes  ", "quorvane.nes"},
      {"\t\nY", "Y"},
      {"y ", "y"},
      {"y\t", "y\t"},
      {"", ""},
      {"   ", ""},
      // quoted: exactly as typed up to the next quote, only blanks behind it
      {"\"y \"", "y "},
      {"\"a,b\"", "a,b"},
      {"  \"a,b\"  \t", "a,b"},
      {"\"open end ", "open end "},
      {"\"\"", ""},
      {"\"a\"b", std::nullopt},
      {"\"a\",", std::nullopt},
      // an unquoted comma breaks the syntax
      {"a,b", std::nullopt},
      {",", std::nullopt},
      {"a\"b", "a\"b"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.answer, readTextAnswer(c.line)) << "line: [" << c.line << "]";
  }
}

// A screen with scripted answer lines, each echoed as if typed.
struct PromptScreen {
  test::NullOutput output;
  ScreenModel screen{output};
  std::deque<std::string> lines;
  int reads = 0;

  // The returned function keeps this, so the PromptScreen must stay in place while it is used, and
  // lines needs an entry for each attempt.
  ReadAnswerLine reader() {
    return [this] {
      ++reads;
      std::string line = lines.front();
      lines.pop_front();
      screen.printRaw(line);
      return line;
    };
  }
  std::string row(int number) const {
    const std::string text = rowTextOf(screen, number);
    // On a blank row the search gives npos, and npos + 1 wraps to 0, so the result is empty.
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
};

TEST(Prompts, BrokenNumberShowsAnEmptyRowAndRedoFromStart) {
  PromptScreen s;
  s.lines = {"abc", "7,", "42"};
  EXPECT_EQ(42.0f, askNumberOn(s.screen, "level number?", s.reader()));
  EXPECT_EQ("level number?? abc", s.row(1));
  EXPECT_EQ("", s.row(2));
  EXPECT_EQ("Redo from start", s.row(3));
  EXPECT_EQ("level number?? 7,", s.row(4));
  EXPECT_EQ("", s.row(5));
  EXPECT_EQ("Redo from start", s.row(6));
  // Each refused answer takes three rows (prompt, empty row, message), so two refusals put the
  // third prompt on row 7.
  EXPECT_EQ("level number?? 42", s.row(7));
  EXPECT_EQ(8, s.screen.cursorRow());
  EXPECT_EQ(1, s.screen.cursorColumn());
}

TEST(Prompts, OverflowIsShownBeforeRedoFromStart) {
  PromptScreen s;
  // 1E39 lies beyond the largest single-precision value, about 3.4E38; its extra message moves the
  // next prompt from row 4 to row 5.
  s.lines = {"1E39", "5"};
  EXPECT_EQ(5.0f, askNumberOn(s.screen, "level number?", s.reader()));
  EXPECT_EQ("level number?? 1E39", s.row(1));
  EXPECT_EQ("", s.row(2));
  EXPECT_EQ("Overflow", s.row(3));
  EXPECT_EQ("Redo from start", s.row(4));
  EXPECT_EQ("level number?? 5", s.row(5));
}

TEST(Prompts, NumberAnswersThatHold) {
  struct {
    const char* line;
    Real value;
  } kCases[] = {{"", 0}, {"1 2", 12}, {"  -5", -5}, {"300", 300}};
  for (const auto& c : kCases) {
    PromptScreen s;
    s.lines = {c.line};
    EXPECT_EQ(c.value, askNumberOn(s.screen, "n", s.reader())) << c.line;
    // A single read shows that the line was accepted at once, even the empty one, which counts as
    // 0.
    EXPECT_EQ(1, s.reads) << c.line;
  }
}

TEST(Prompts, BrokenTextAsksAgain) {
  PromptScreen s;
  s.lines = {"a,b", "\"a,b\""};
  EXPECT_EQ("a,b", askTextOn(s.screen, "name", s.reader()));
  EXPECT_EQ("name? a,b", s.row(1));
  EXPECT_EQ("", s.row(2));
  EXPECT_EQ("Redo from start", s.row(3));
  EXPECT_EQ("name? \"a,b\"", s.row(4));
}

TEST(Prompts, PromptWrapsAtTheRightEdgeWithoutTheFitRule) {
  PromptScreen s;
  s.screen.printRaw(std::string(39, '-'));
  s.lines = {"x"};
  // The dashes leave 41 columns, so 41 of the 45 letters stay on row 1 and 4 go on to row 2.
  const std::string prompt(45, 'p');
  (void)askTextOn(s.screen, prompt, s.reader());
  EXPECT_EQ(std::string(39, '-') + std::string(41, 'p'), s.row(1));
  EXPECT_EQ("pppp? x", s.row(2));
}

}  // namespace
}  // namespace qv
