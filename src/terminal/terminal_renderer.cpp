#include "terminal/terminal_renderer.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/cp437.h"

namespace qv {
namespace {

// The PC palette's order (black, blue, green, cyan, red, magenta, brown, grey) against the
// terminal's (black, red, green, yellow, blue, magenta, cyan, white): mapped by colour.
constexpr std::array<int, 8> kTerminalColourOf = {0, 4, 2, 6, 1, 5, 3, 7};

int foregroundCode(int pcForeground) {
  const int colour = pcForeground % 16;
  const int base = colour < 8 ? 30 : 90;
  return base + kTerminalColourOf[static_cast<std::size_t>(colour % 8)];
}

int backgroundCode(int pcBackground) {
  return 40 + kTerminalColourOf[static_cast<std::size_t>(pcBackground % 8)];
}

constexpr int kScreenColumns = 80;
// Bytes of an answer update beyond which the cursor is hidden while it is drawn.
constexpr std::size_t kLongUpdate = 40;

}  // namespace

TerminalRenderer::TerminalRenderer(Write write, std::function<bool()> wasLent, int terminalRows,
                                   TerminalAbilities abilities)
    : write_(std::move(write)),
      wasLent_(std::move(wasLent)),
      terminalRows_(terminalRows > 0 ? terminalRows : kUnknownRows),
      abilities_(abilities) {}

void TerminalRenderer::printCell(const Cell& cell) { putGlyph(cell); }

void TerminalRenderer::endRow(const Cell& blank) {
  if (lastLineEnds_.end != buffer_.size()) {
    lastLineEnds_ = LineEnds{buffer_.size(), 0, 0};
  }
  // A row that scrolls in takes the terminal's current background.
  setBackground(blank);
  buffer_ += "\r\n";
  ++lastLineEnds_.count;
  lastLineEnds_.end = buffer_.size();
}

void TerminalRenderer::clear(const Cell& blank) {
  // What the screen showed stays in the scrollback, the user's shell before the run as well
  // as an earlier page of the run: line feeds at the bottom row scroll every row up into it,
  // where an erase of the display (xterm's) would lose them.
  buffer_ += "\x1b[" + std::to_string(terminalRows_) + "B" +
             std::string(static_cast<std::size_t>(terminalRows_), '\n');
  setColours(blank);
  buffer_ += "\x1b[H\x1b[2J";
}

void TerminalRenderer::bell() { buffer_ += '\a'; }

void TerminalRenderer::showAnswer(const AnswerView& view) {
  if (!editing_) {
    // The cursor is right behind the lead cell, as the prompt left it: rows are counted from
    // the one where the prompt's row begins, which wraps at the terminal's width.
    editing_ = true;
    const Place lead = placeOf(static_cast<std::size_t>(view.leadColumn - 1));
    const bool behind = lead.column == lastColumnOf(lead.row);
    editCursor_ = EditCursor{lead.row, behind ? lead.column : lead.column + 1, behind};
    lowestEditRow_ = lead.row;
    shownText_.clear();
  }
  lead_ = view.lead;
  leadColumn_ = view.leadColumn;
  const std::size_t updateStart = buffer_.size();
  // Only what differs from the answer as shown is written: the characters from the first
  // that changed on (to the last that changed when the length stayed), blanks over what a
  // shorter answer left behind, and the moves between.
  const std::string_view text = view.text;
  std::size_t first = 0;
  while (first < text.size() && first < shownText_.size() && text[first] == shownText_[first]) {
    ++first;
  }
  std::size_t last = std::max(text.size(), shownText_.size());
  if (text.size() == shownText_.size()) {
    while (last > first && text[last - 1] == shownText_[last - 1]) {
      --last;
    }
  }
  if (first < last) {
    editMoveTo(first + 1);
    Cell cell = lead_;
    for (std::size_t i = first; i < last; ++i) {
      cell.byte = i < text.size() ? static_cast<std::uint8_t>(text[i]) : std::uint8_t{' '};
      editPut(cell);
    }
  }
  shownText_.assign(text);
  placeCursor(view.cursor + 1);
  // A long update is drawn with the cursor hidden, so that it is not seen racing along.
  if (buffer_.size() - updateStart > kLongUpdate) {
    buffer_.insert(updateStart, "\x1b[?25l");
    buffer_ += "\x1b[?25h";
  }
}

void TerminalRenderer::deviceReturned() {
  editing_ = false;
  shown_.reset();
  // The cursor's shape was reset when the terminal was given back.
  shownMode_ = TypingMode::none;
  buffer_ += '\r';
}

void TerminalRenderer::showTypingMode(TypingMode mode) {
  if (mode == shownMode_ || !abilities_.cursorShape) {
    return;
  }
  switch (mode) {
    case TypingMode::overwrite:
      buffer_ += "\x1b[3 q";
      break;
    case TypingMode::insert:
      buffer_ += "\x1b[1 q";
      break;
    case TypingMode::none:
      buffer_ += "\x1b[0 q";
      break;
  }
  shownMode_ = mode;
}

void TerminalRenderer::widthChanged(int columns) {
  const int width = columns > 0 ? std::min(columns, kScreenColumns) : kScreenColumns;
  if (editing_) {
    // Below the rows the answer was drawn on, as far as the terminal kept them where they
    // were (a move down stops at the bottom row), onto a fresh row cleared to the end.
    if (editCursor_.row < lowestEditRow_) {
      buffer_ += "\x1b[" + std::to_string(lowestEditRow_ - editCursor_.row) + "B";
    }
    buffer_ += "\r\n";
    setColours(lead_);
    buffer_ += "\x1b[J";
    editing_ = false;
  }
  width_ = width;
}

void TerminalRenderer::restartAnswerRow() {
  if (!editing_) {
    return;
  }
  // Everything from the prompt's row down is drawn again: what the terminal shows there now
  // may not be what was drawn.
  moveToLinear(0);
  setColours(lead_);
  buffer_ += "\x1b[J";
  editing_ = false;
}

void TerminalRenderer::giveBack() {
  // The terminal's own colours before the last line ends, so that a row they scroll in is the
  // terminal's own, and all below the cursor in them, for what the shell writes next. Line
  // ends written out already (none of the run's ends leaves them so) scrolled in rows of the
  // run's background, which the erase below then gives the terminal's own colours, the same.
  std::size_t lineEnds = 0;
  if (lastLineEnds_.end == buffer_.size() && lastLineEnds_.count > 0) {
    lineEnds = lastLineEnds_.count;
    buffer_.resize(lastLineEnds_.start);
  }
  if (shown_) {
    buffer_ += "\x1b[0m";
    shown_.reset();
  }
  for (; lineEnds > 0; --lineEnds) {
    buffer_ += "\r\n";
  }
  buffer_ += "\x1b[J";
  lastLineEnds_ = LineEnds{};
}

void TerminalRenderer::placeCursor(std::size_t position) {
  const int row = placeOf(static_cast<std::size_t>(leadColumn_ - 1) + position).row;
  if (row <= lowestEditRow_) {
    editMoveTo(position);
    return;
  }
  // The place is the first cell of a row not reached yet: the cursor waits behind the last
  // column of the row above, where writing that row's last cell again leaves it.
  const std::size_t before = position - 1;
  if (editCursor_.behindLastColumn && editCursor_.row == row - 1) {
    return;
  }
  editMoveTo(before);
  Cell cell = lead_;
  if (before > 0) {
    cell.byte = static_cast<std::uint8_t>(shownText_[before - 1]);
  }
  editPut(cell);
}

void TerminalRenderer::rewindAnswer() {
  if (!editing_) {
    return;
  }
  editMoveTo(0);
  editPut(lead_);
  editing_ = false;
}

void TerminalRenderer::flush() {
  if (buffer_.empty()) {
    return;
  }
  if (wasLent_ && wasLent_() && shown_) {
    // The terminal's attributes were reset when it was given back.
    buffer_.insert(0, fullColours());
  }
  write_(buffer_);
  buffer_.clear();
  lastLineEnds_ = LineEnds{};
}

void TerminalRenderer::setColours(const Cell& cell) {
  const bool blinking = cell.foreground >= 16;
  const Shown wanted = abilities_.colours ? Shown{foregroundCode(cell.foreground),
                                                  backgroundCode(cell.background), blinking}
                                          : Shown{0, 0, blinking};
  if (!shown_) {
    shown_ = wanted;
    buffer_ += fullColours();
    return;
  }
  std::string parameters;
  const auto add = [&parameters](int code) {
    if (!parameters.empty()) {
      parameters += ';';
    }
    parameters += std::to_string(code);
  };
  if (shown_->blinking != wanted.blinking) {
    add(wanted.blinking ? 5 : 25);
  }
  if (shown_->foreground != wanted.foreground) {
    add(wanted.foreground);
  }
  if (shown_->background != wanted.background) {
    add(wanted.background);
  }
  if (!parameters.empty()) {
    buffer_ += "\x1b[" + parameters + "m";
  }
  shown_ = wanted;
}

std::string TerminalRenderer::fullColours() const {
  if (!abilities_.colours) {
    return shown_->blinking ? "\x1b[0;5m" : "\x1b[0m";
  }
  return "\x1b[0;" + std::string(shown_->blinking ? "5;" : "") +
         std::to_string(shown_->foreground) + ";" + std::to_string(shown_->background) + "m";
}

void TerminalRenderer::setBackground(const Cell& cell) {
  if (!shown_) {
    setColours(cell);
    return;
  }
  // Only the background matters here: the foreground the terminal has is kept.
  const int wanted = abilities_.colours ? backgroundCode(cell.background) : 0;
  if (shown_->background != wanted) {
    buffer_ += "\x1b[" + std::to_string(wanted) + "m";
    shown_->background = wanted;
  }
}

void TerminalRenderer::putGlyph(const Cell& cell) {
  setColours(cell);
  // Without colours, text that could not be seen would show: it stays hidden as blanks.
  buffer_ += glyphOf(abilities_.colours || isVisible(cell) ? cell.byte : std::uint8_t{' '});
}

void TerminalRenderer::editPut(const Cell& cell) {
  if (editCursor_.behindLastColumn) {
    buffer_ += "\r\n";
    ++editCursor_.row;
    lowestEditRow_ = std::max(lowestEditRow_, editCursor_.row);
    editCursor_.column = 1;
    editCursor_.behindLastColumn = false;
  }
  putGlyph(cell);
  if (editCursor_.column == lastColumnOf(editCursor_.row)) {
    editCursor_.behindLastColumn = true;
  } else {
    ++editCursor_.column;
  }
}

void TerminalRenderer::editMoveTo(std::size_t position) {
  // position 0 is the lead cell; the answer's characters follow it.
  moveToLinear(static_cast<std::size_t>(leadColumn_ - 1) + position);
}

TerminalRenderer::Place TerminalRenderer::placeOf(std::size_t linear) const {
  // A row of the screen takes as many rows of the terminal as its 80 columns need at the
  // terminal's width, and the next one begins on a row of its own (its line end is a CR LF),
  // as the finished answer is printed.
  const auto screenRow = static_cast<int>(linear / kScreenColumns);
  const auto column = static_cast<int>(linear % kScreenColumns);
  return Place{screenRow * rowsPerScreenRow() + column / width_, column % width_ + 1};
}

int TerminalRenderer::rowsPerScreenRow() const { return (kScreenColumns + width_ - 1) / width_; }

int TerminalRenderer::lastColumnOf(int row) const {
  const int rows = rowsPerScreenRow();
  return row % rows == rows - 1 ? kScreenColumns - (rows - 1) * width_ : width_;
}

void TerminalRenderer::moveToLinear(std::size_t linear) {
  // linear 0 is the first cell of the prompt's row.
  const Place place = placeOf(linear);
  const int row = place.row;
  const int column = place.column;
  if (!editCursor_.behindLastColumn && row == editCursor_.row) {
    // On the same row: the shortest of backspaces, a move left, or CR and a move right.
    if (column == editCursor_.column) {
      return;
    }
    std::string move;
    if (column > editCursor_.column) {
      move = rightBy(column - editCursor_.column);
    } else {
      const int back = editCursor_.column - column;
      move = back <= 4 ? std::string(static_cast<std::size_t>(back), '\b')
                       : "\x1b[" + std::to_string(back) + "D";
      const std::string fromStart = "\r" + rightBy(column - 1);
      if (fromStart.size() < move.size()) {
        move = fromStart;
      }
    }
    buffer_ += move;
    editCursor_.column = column;
    return;
  }
  // Across rows, or from behind the last column (where terminals differ on what a move does): from
  // column 1 of the cursor's row.
  if (row > lowestEditRow_) {
    // A row the answer has not reached yet is not on the terminal: a move down stops at the
    // bottom row, where only a line end scrolls the new row in.
    if (editCursor_.row < lowestEditRow_) {
      buffer_ += "\x1b[" + std::to_string(lowestEditRow_ - editCursor_.row) + "B";
    }
    for (int newRow = lowestEditRow_; newRow < row; ++newRow) {
      buffer_ += "\r\n";
    }
    lowestEditRow_ = row;
  } else {
    buffer_ += '\r';
    if (row < editCursor_.row) {
      buffer_ += "\x1b[" + std::to_string(editCursor_.row - row) + "A";
    } else if (row > editCursor_.row) {
      buffer_ += "\x1b[" + std::to_string(row - editCursor_.row) + "B";
    }
  }
  buffer_ += rightBy(column - 1);
  editCursor_ = EditCursor{row, column, false};
}

std::string TerminalRenderer::rightBy(int columns) {
  if (columns <= 0) {
    return "";
  }
  return columns == 1 ? "\x1b[C" : "\x1b[" + std::to_string(columns) + "C";
}

}  // namespace qv
