#pragma once

#include <array>
#include <optional>
#include <string>

#include "base/failure.h"
#include "base/texts.h"
#include "console/screen_output.h"

namespace qv {

// The text screen of 80 columns and 25 rows as plain values: every cell, the cursor and the
// current colours. Printing scrolls within rows 1..24; row 25 is never written. Everything
// printed is also told, in order, to the output.
class ScreenModel {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;
  static constexpr int kScrollingRows = 24;
  // The cursor's column once a character went to column 80: behind the row.
  static constexpr int kBehindRow = kColumns + 1;

  explicit ScreenModel(ScreenOutput& output);

  // Rows 1..24 blank in the current colours, cursor to row 1, column 1.
  void clear();
  // Sets the given colours and keeps the other; illegalFunctionCall, and neither changed,
  // outside 0..31 / 0..15.
  [[nodiscard]] Failure setColours(std::optional<int> foreground, std::optional<int> background);
  // One item under the fit rule: when the cursor is not in column 1 and the item is longer
  // than the rest of the row, the line is ended first.
  void printItem(const Text& text);
  // Character by character from the cursor, wrapping at the right edge.
  void printRaw(const Text& text);
  // Exactly width characters: the text cut or padded with blanks, without the fit rule.
  void printInField(const Text& text, int width);
  // Cursor to column 1 of the next row; from behind column 80 that is one row down only.
  void endLine();
  void bell();

  const Cell& cellAt(int row, int column) const;
  int cursorRow() const { return row_; }
  // 1..80, or kBehindRow.
  int cursorColumn() const { return column_; }
  int foreground() const { return colours_.foreground; }
  int background() const { return colours_.background; }
  // A blank in the current colours.
  Cell blank() const { return colours_; }
  // The cell just before the cursor on its row (the cursor is never in column 1 behind a
  // prompt, which ends in a blank).
  Cell cellBeforeCursor() const;

 private:
  void printCharacter(std::uint8_t byte);
  void nextRow();

  ScreenOutput& output_;
  std::array<std::array<Cell, kColumns>, kRows> cells_{};
  int row_ = 1;
  int column_ = 1;
  Cell colours_{' ', 7, 0};
};

}  // namespace qv
