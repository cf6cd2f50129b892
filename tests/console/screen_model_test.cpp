/*
 * Checks where printed text lands on a screen of 80 columns: how items, raw text and fields wrap,
 * when rows scroll, which colours cells keep and what the output hears. Each test gives a fresh
 * ScreenModel an output declared before it, prints from row 1, column 1, and reads back cells, row
 * texts or the cursor. Rows and columns count from 1. A full row leaves the cursor behind it until
 * the next character or line end, and several expected positions rest on that.
 */
#include "console/screen_model.h"

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "support/console_fakes.h"
#include "support/screen_of.h"

namespace qv {
namespace {

using test::NullOutput;

struct Position {
  int row;
  int column;
  friend bool operator==(const Position&, const Position&) = default;
};

Position cursorOf(const ScreenModel& screen) { return {screen.cursorRow(), screen.cursorColumn()}; }

// Puts the cursor in the column by printing dashes.
void moveToColumn(ScreenModel& screen, int column) {
  // Raw printing keeps the fit rule out of the setup. The cursor must start in column 1 and the
  // target be at least 1: column 1 prints nothing, and column 81 prints 80 dashes, which leaves
  // the cursor behind the row.
  screen.printRaw(std::string(static_cast<std::size_t>(column - 1), '-'));
}

TEST(ScreenModel, FitRuleEndsTheLineBeforeAnItemThatDoesNotFit) {
  struct {
    int startColumn;
    std::size_t length;
    Position itemStart;
    const char* why;
  } kCases[] = {
      {40, 45, {2, 1}, "45 characters from column 40 do not fit in 41"},
      {36, 45, {1, 36}, "exactly the rest of the row fits"},
      {37, 45, {2, 1}, "one character more than the rest"},
      {1, 100, {1, 1}, "in column 1 an item longer than a row wraps"},
      {80, 1, {1, 80}, "one character fits in column 80"},
      {80, 2, {2, 1}, "two do not"},
      {81, 1, {2, 1}, "behind the row nothing fits"},
      {50, 0, {1, 50}, "the empty item prints nothing and moves nothing"},
  };
  for (const auto& c : kCases) {
    NullOutput output;
    ScreenModel screen(output);
    moveToColumn(screen, c.startColumn);
    screen.printItem(std::string(c.length, 'x'));
    Position start = c.itemStart;
    if (c.length > 0) {
      EXPECT_EQ('x', screen.cellAt(start.row, start.column).byte) << c.why;
      // The dash to the left shows that the item did not begin earlier, as in column 35 for the
      // item starting in 36. Column 1 has no left neighbour.
      if (start.column > 1) {
        EXPECT_EQ('-', screen.cellAt(start.row, start.column - 1).byte) << c.why;
      }
    } else {
      // An empty item leaves no cell to look at, so the cursor is compared instead.
      EXPECT_EQ(start, cursorOf(screen)) << c.why;
    }
  }
}

TEST(ScreenModel, ItemLongerThanARowWrapsAfterTheLineEnd) {
  NullOutput output;
  ScreenModel screen(output);
  moveToColumn(screen, 10);
  screen.printItem(std::string(100, 'x'));
  // Only 71 columns are left from column 10, so the item first ends the line; its 100 characters
  // then take 80 on row 2 and 20 on row 3.
  EXPECT_EQ(std::string(9, '-') + std::string(71, ' '), rowTextOf(screen, 1));
  EXPECT_EQ(std::string(80, 'x'), rowTextOf(screen, 2));
  EXPECT_EQ(std::string(20, 'x') + std::string(60, ' '), rowTextOf(screen, 3));
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ((Position{3, 21}), cursorOf(screen));
}

TEST(ScreenModel, RawPrintingWrapsWithoutTheFitRule) {
  NullOutput output;
  ScreenModel screen(output);
  moveToColumn(screen, 40);
  // Columns 40 to 80 take 41 characters, and the other 4 go to row 2, leaving the cursor in column
  // 5.
  screen.printRaw(std::string(45, 'p'));
  EXPECT_EQ('p', screen.cellAt(1, 40).byte);
  EXPECT_EQ('p', screen.cellAt(1, 80).byte);
  EXPECT_EQ('p', screen.cellAt(2, 4).byte);
  EXPECT_EQ((Position{2, 5}), cursorOf(screen));
}

TEST(ScreenModel, ColumnEightyLeavesTheCursorBehindTheRow) {
  NullOutput output;
  ScreenModel screen(output);
  screen.printItem(std::string(80, 'a'));
  EXPECT_EQ((Position{1, ScreenModel::kBehindRow}), cursorOf(screen));

  // A line end from there moves down one row only: no empty row.
  screen.endLine();
  EXPECT_EQ((Position{2, 1}), cursorOf(screen));
  screen.printItem("b");
  EXPECT_EQ('b', screen.cellAt(2, 1).byte);

  // The next character goes to column 1 of the next row.
  NullOutput other;
  ScreenModel wrapped(other);
  wrapped.printRaw(std::string(80, 'a') + "c");
  EXPECT_EQ('c', wrapped.cellAt(2, 1).byte);
  EXPECT_EQ((Position{2, 2}), cursorOf(wrapped));
}

TEST(ScreenModel, ScrollsWithinTwentyFourRowsAndNeverWritesRow25) {
  NullOutput output;
  ScreenModel screen(output);
  for (int line = 1; line <= 30; ++line) {
    screen.printItem("line " + std::to_string(line));
    screen.endLine();
  }
  EXPECT_EQ((Position{24, 1}), cursorOf(screen));
  EXPECT_EQ("line 8", rowTextOf(screen, 1).substr(0, 6));
  EXPECT_EQ("line 30", rowTextOf(screen, 23).substr(0, 7));
  EXPECT_EQ(std::string(80, ' '), rowTextOf(screen, 24));
  EXPECT_EQ(std::string(80, ' '), rowTextOf(screen, 25));

  // An 80-character row on the last row scrolls once, not twice.
  screen.printItem(std::string(80, 'z'));
  screen.endLine();
  EXPECT_EQ(std::string(80, 'z'), rowTextOf(screen, 23));
  EXPECT_EQ((Position{24, 1}), cursorOf(screen));
}

TEST(ScreenModel, SetColoursFailsOutsideTheRangesAndChangesNeither) {
  NullOutput output;
  ScreenModel screen(output);
  // Colours other than the starting ones would show a refused call that fell back to the defaults.
  ASSERT_EQ(Failure::none, screen.setColours(kYellow, kBlue));
  // In the last two pairs one colour is valid, so both must be checked before either is stored.
  struct {
    std::optional<int> foreground;
    std::optional<int> background;
  } kBad[] = {{32, std::nullopt},
              {std::nullopt, 16},
              {-1, std::nullopt},
              {std::nullopt, -1},
              {3, 16},
              {32, 3}};
  for (const auto& c : kBad) {
    EXPECT_EQ(Failure::illegalFunctionCall, screen.setColours(c.foreground, c.background));
    EXPECT_EQ(kYellow, screen.foreground());
    EXPECT_EQ(kBlue, screen.background());
  }
  EXPECT_EQ(Failure::none, screen.setColours(31, std::nullopt));
  EXPECT_EQ(Failure::none, screen.setColours(std::nullopt, 15));
  // Each of the two calls passed nullopt for one colour, which must keep its value: 31 survives
  // the background change.
  EXPECT_EQ(31, screen.foreground());
  EXPECT_EQ(15, screen.background());
}

TEST(ScreenModel, CellsKeepTheColoursTheyWerePrintedIn) {
  NullOutput output;
  ScreenModel screen(output);
  EXPECT_EQ(kLightGrey, screen.foreground());
  EXPECT_EQ(kBlack, screen.background());
  screen.printItem("a");
  (void)screen.setColours(20, std::nullopt);
  screen.printInField("b", 2);
  EXPECT_EQ((Cell{'a', kLightGrey, kBlack}), screen.cellAt(1, 1));
  EXPECT_EQ((Cell{'b', 20, kBlack}), screen.cellAt(1, 2));
  // The blank that pads the field takes the current colours too.
  EXPECT_EQ((Cell{' ', 20, kBlack}), screen.cellAt(1, 3));
}

TEST(ScreenModel, ClearFillsTwentyFourRowsInTheCurrentBackground) {
  NullOutput output;
  ScreenModel screen(output);
  screen.printItem("old");
  screen.endLine();
  (void)screen.setColours(kWhite, kRed);
  screen.clear();
  EXPECT_EQ((Position{1, 1}), cursorOf(screen));
  EXPECT_EQ((Cell{' ', kWhite, kRed}), screen.cellAt(1, 1));
  EXPECT_EQ((Cell{' ', kWhite, kRed}), screen.cellAt(24, 80));
  // Row 25 lies outside the cleared area and keeps the starting colours.
  EXPECT_EQ((Cell{' ', kLightGrey, kBlack}), screen.cellAt(25, 1));
}

TEST(ScreenModel, FieldIsExactlyItsWidth) {
  struct {
    const char* text;
    int width;
    const char* shown;
  } kCases[] = {{"abc", 2, "ab"}, {"a", 2, "a "}, {"", 2, "  "}, {"xy", 2, "xy"}, {"q", 0, ""}};
  for (const auto& c : kCases) {
    NullOutput output;
    ScreenModel screen(output);
    screen.printInField(c.text, c.width);
    EXPECT_EQ(c.shown, rowTextOf(screen, 1).substr(0, std::string(c.shown).size())) << c.text;
    // Padding looks like untouched cells, so the cursor proves the width: "a" in a field of 2 ends
    // in column 3.
    EXPECT_EQ(static_cast<int>(std::string(c.shown).size()) + 1, screen.cursorColumn());
  }

  // No fit rule: a field that starts in column 80 wraps after its first character.
  NullOutput output;
  ScreenModel screen(output);
  moveToColumn(screen, 80);
  screen.printInField("ab", 2);
  EXPECT_EQ('a', screen.cellAt(1, 80).byte);
  EXPECT_EQ('b', screen.cellAt(2, 1).byte);
}

TEST(ScreenModel, TellsItsOutputEveryCellAndRowEndInOrder) {
  test::RecordingOutput output;
  ScreenModel screen(output);
  // The "a" fills column 80, yet the row end is reported only when "b" needs the next row.
  screen.printRaw(std::string(79, '.') + "ab");
  screen.endLine();
  screen.clear();
  EXPECT_EQ(std::string(79, '.') + "a|b|<clear>", output.events);
}

}  // namespace
}  // namespace qv
