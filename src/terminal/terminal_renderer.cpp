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

constexpr int kLastColumn = 80;

}  // namespace

TerminalRenderer::TerminalRenderer(Write write) : write_(std::move(write)) {}

void TerminalRenderer::printCell(const Cell& cell) { putGlyph(cell); }

void TerminalRenderer::endRow(const Cell& blank) {
  // A row that scrolls in takes the terminal's current background.
  setBackground(blank);
  buffer_ += "\r\n";
}

void TerminalRenderer::clear(const Cell& blank) {
  setColours(blank);
  buffer_ += "\x1b[H\x1b[2J";
}

void TerminalRenderer::bell() { buffer_ += '\a'; }

void TerminalRenderer::showAnswer(const AnswerView& view) {
  if (!editing_) {
    // The cursor is right behind the lead cell, as the prompt left it.
    editing_ = true;
    editCursor_ =
        EditCursor{0, std::min(view.leadColumn + 1, kLastColumn), view.leadColumn == kLastColumn};
    lowestEditRow_ = 0;
    shownLength_ = 0;
  }
  lead_ = view.lead;
  leadColumn_ = view.leadColumn;
  buffer_ += "\x1b[?25l";
  editMoveTo(0);
  editPut(lead_);
  Cell cell = view.lead;
  for (const char byte : view.text) {
    cell.byte = static_cast<std::uint8_t>(byte);
    editPut(cell);
  }
  cell.byte = ' ';
  for (std::size_t i = view.text.size(); i < shownLength_; ++i) {
    editPut(cell);
  }
  shownLength_ = view.text.size();
  // The place behind the answer's last character may be on a row not yet reached: the cursor
  // then stays behind column 80.
  const std::size_t cursorPosition = view.cursor + 1;
  const int cursorRow =
      static_cast<int>((static_cast<std::size_t>(leadColumn_ - 1) + cursorPosition) / kLastColumn);
  if (cursorRow <= lowestEditRow_) {
    editMoveTo(cursorPosition);
  }
  buffer_ += "\x1b[?25h";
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
  write_(buffer_);
  buffer_.clear();
}

void TerminalRenderer::setColours(const Cell& cell) {
  const Shown wanted{foregroundCode(cell.foreground), backgroundCode(cell.background),
                     cell.foreground >= 16};
  std::string parameters;
  const auto add = [&parameters](int code) {
    if (!parameters.empty()) {
      parameters += ';';
    }
    parameters += std::to_string(code);
  };
  if (!shown_) {
    add(0);
    if (wanted.blinking) {
      add(5);
    }
    add(wanted.foreground);
    add(wanted.background);
  } else {
    if (shown_->blinking != wanted.blinking) {
      add(wanted.blinking ? 5 : 25);
    }
    if (shown_->foreground != wanted.foreground) {
      add(wanted.foreground);
    }
    if (shown_->background != wanted.background) {
      add(wanted.background);
    }
  }
  if (!parameters.empty()) {
    buffer_ += "\x1b[" + parameters + "m";
  }
  shown_ = wanted;
}

void TerminalRenderer::setBackground(const Cell& cell) {
  if (!shown_) {
    setColours(cell);
    return;
  }
  // Only the background matters here: the foreground the terminal has is kept.
  const int wanted = backgroundCode(cell.background);
  if (shown_->background != wanted) {
    buffer_ += "\x1b[" + std::to_string(wanted) + "m";
    shown_->background = wanted;
  }
}

void TerminalRenderer::putGlyph(const Cell& cell) {
  setColours(cell);
  buffer_ += glyphOf(cell.byte);
}

void TerminalRenderer::editPut(const Cell& cell) {
  if (editCursor_.behindColumn80) {
    buffer_ += "\r\n";
    ++editCursor_.row;
    lowestEditRow_ = std::max(lowestEditRow_, editCursor_.row);
    editCursor_.column = 1;
    editCursor_.behindColumn80 = false;
  }
  putGlyph(cell);
  if (editCursor_.column == kLastColumn) {
    editCursor_.behindColumn80 = true;
  } else {
    ++editCursor_.column;
  }
}

void TerminalRenderer::editMoveTo(std::size_t position) {
  // position 0 is the lead cell; the answer's characters follow it.
  const std::size_t linear = static_cast<std::size_t>(leadColumn_ - 1) + position;
  const int row = static_cast<int>(linear / kLastColumn);
  const int column = static_cast<int>(linear % kLastColumn) + 1;
  buffer_ += '\r';
  if (row < editCursor_.row) {
    buffer_ += "\x1b[" + std::to_string(editCursor_.row - row) + "A";
  } else if (row > editCursor_.row) {
    buffer_ += "\x1b[" + std::to_string(row - editCursor_.row) + "B";
  }
  if (column > 1) {
    buffer_ += "\x1b[" + std::to_string(column - 1) + "C";
  }
  editCursor_ = EditCursor{row, column, false};
}

}  // namespace qv
