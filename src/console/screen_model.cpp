/*
 * Keeps a grid of cells in step with a device that tracks its own cursor, so each printed cell,
 * row end and clear is also sent to the output. Text passes through printRaw to printCharacter,
 * which stores and sends one cell. A full row goes through endLine, which tells the output before
 * nextRow moves the cursor or scrolls.
 */
#include "console/screen_model.h"

#include <algorithm>

namespace qv {

ScreenModel::ScreenModel(ScreenOutput& output) : output_(output) {}

void ScreenModel::clear() {
  for (int row = 1; row <= kScrollingRows; ++row) {
    cells_[static_cast<std::size_t>(row - 1)].fill(blank());
  }
  row_ = 1;
  column_ = 1;
  output_.clear(blank());
}

Failure ScreenModel::setColours(std::optional<int> foreground, std::optional<int> background) {
  if ((foreground && (*foreground < 0 || *foreground > 31)) ||
      (background && (*background < 0 || *background > 15))) {
    return Failure::illegalFunctionCall;
  }
  if (foreground) {
    colours_.foreground = static_cast<std::uint8_t>(*foreground);
  }
  if (background) {
    colours_.background = static_cast<std::uint8_t>(*background);
  }
  return Failure::none;
}

void ScreenModel::printItem(const Text& text) {
  // Behind the row this is 80 - 81 + 1 = 0, so a non-empty item there ends the line first.
  const std::size_t restOfRow = static_cast<std::size_t>(kColumns - column_ + 1);
  if (column_ != 1 && text.size() > restOfRow) {
    endLine();
  }
  printRaw(text);
}

void ScreenModel::printRaw(const Text& text) {
  for (const char byte : text) {
    printCharacter(static_cast<std::uint8_t>(byte));
  }
}

void ScreenModel::printInField(const Text& text, int width) {
  // A negative width would turn into a huge size in the casts below.
  if (width <= 0) {
    return;
  }
  Text field = text.substr(0, static_cast<std::size_t>(width));
  field.resize(static_cast<std::size_t>(width), ' ');
  printRaw(field);
}

void ScreenModel::endLine() {
  output_.endRow(blank());
  nextRow();
}

void ScreenModel::bell() { output_.bell(); }

const Cell& ScreenModel::cellAt(int row, int column) const {
  return cells_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
}

Cell ScreenModel::cellBeforeCursor() const { return cellAt(row_, std::max(column_ - 1, 1)); }

void ScreenModel::printCharacter(std::uint8_t byte) {
  if (column_ == kBehindRow) {
    // The wrap is deferred to the next character, so that a line end right after column 80
    // moves down one row only.
    endLine();
  }
  // Works on a copy, so that colours_ keeps its space byte and blank() stays a blank.
  Cell cell = colours_;
  cell.byte = byte;
  cells_[static_cast<std::size_t>(row_ - 1)][static_cast<std::size_t>(column_ - 1)] = cell;
  output_.printCell(cell);
  ++column_;
}

void ScreenModel::nextRow() {
  column_ = 1;
  if (row_ < kScrollingRows) {
    ++row_;
    return;
  }
  // Rows 2..24 move up to 1..23, and row_ stays at 24, whose cells are then blanked.
  std::copy(cells_.begin() + 1, cells_.begin() + kScrollingRows, cells_.begin());
  cells_[kScrollingRows - 1].fill(blank());
}

}  // namespace qv
