/*
 * Runs a program's terminal output through libvterm and lets a test read back what a terminal
 * would show. The constructor gives libvterm the object's own address, so the object has to stay
 * where it was built. While bytes are fed, the callbacks update cursor visibility, the bell count
 * and the rows scrolled away, and pass the terminal's replies on. The queries take rows and
 * columns counted from 1 and translate libvterm's colours into PC palette numbers; a position out
 * of range is a test failure with an empty result.
 */
#include "support/terminal_emulator.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <cstdint>
#include <sstream>
#include <utility>

namespace qv::test {

// libvterm calls back into the emulator through these; they reach its private state.
struct EmulatorCallbacks {
  // Nothing is recorded here because cells are fetched from libvterm when a test asks for them.
  static int damage(VTermRect, void*) { return 1; }

  // Visibility arrives only as a property change, so it is kept for cursor(), which gets just the
  // position from libvterm.
  static int setTermProp(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE) {
      static_cast<TerminalEmulator*>(user)->cursorVisible_ = value->boolean != 0;
    }
    return 1;
  }

  static int bell(void* user) {
    ++static_cast<TerminalEmulator*>(user)->bells_;
    return 1;
  }

  static int pushLine(int columns, const VTermScreenCell* cells, void* user);

  // Replies to queries among the fed bytes, such as a cursor position report. They come during
  // feed(), before it returns; without an answer function they are dropped.
  static void output(const char* bytes, std::size_t length, void* user) {
    const auto& answer = static_cast<TerminalEmulator*>(user)->answer_;
    if (answer) {
      answer(std::string_view(bytes, length));
    }
  }
};

namespace {

// libvterm numbers the ANSI colours black, red, green, yellow, blue, magenta, cyan, white;
// the PC palette has blue and red, cyan and brown the other way round.
constexpr int kPcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The default test comes first: libvterm marks a default colour with a flag beside its ordinary
// type, so the later tests would take it for a chosen colour.
int pcColourOf(const VTermColor& colour, bool isForeground) {
  if (isForeground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
    return kDefaultColour;
  }
  // The type is checked before idx is read, since an RGB colour has no index.
  if (!VTERM_COLOR_IS_INDEXED(&colour) || colour.indexed.idx > 15) {
    return kOtherColour;
  }
  // Bit 3 is the bright bit and stays as it is; only the low three bits are mapped. Bright red,
  // index 9, gives 8 + kPcOfAnsi[1] = 12.
  const int index = colour.indexed.idx;
  return (index & 8) + kPcOfAnsi[index & 7];
}

ScreenCell toScreenCell(const VTermScreenCell& raw) {
  ScreenCell cell;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && raw.chars[i] != 0; ++i) {
    // The cell then holds no characters at all, so a wide character appears once in the row's
    // text.
    if (raw.chars[i] == static_cast<std::uint32_t>(-1)) {
      break;  // the right half of a wide character
    }
    cell.chars.push_back(static_cast<char32_t>(raw.chars[i]));
  }
  // A cell never written or erased reads as a space, which keeps the text after it in its column.
  if (raw.chars[0] == 0) {
    cell.chars.push_back(U' ');
  }
  cell.foreground = pcColourOf(raw.fg, true);
  cell.background = pcColourOf(raw.bg, false);
  cell.blink = raw.attrs.blink != 0;
  cell.bold = raw.attrs.bold != 0;
  cell.reverse = raw.attrs.reverse != 0;
  return cell;
}

// For example, U+2588 takes the three-byte branch and becomes E2 96 88.
void appendUtf8(std::string& out, char32_t c) {
  const auto code = static_cast<std::uint32_t>(c);
  const auto byte = [&out](std::uint32_t b) { out.push_back(static_cast<char>(b)); };
  if (code < 0x80) {
    byte(code);
  } else if (code < 0x800) {
    byte(0xC0 | (code >> 6));
    byte(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    byte(0xE0 | (code >> 12));
    byte(0x80 | ((code >> 6) & 0x3F));
    byte(0x80 | (code & 0x3F));
  } else {
    byte(0xF0 | (code >> 18));
    byte(0x80 | ((code >> 12) & 0x3F));
    byte(0x80 | ((code >> 6) & 0x3F));
    byte(0x80 | (code & 0x3F));
  }
}

std::string textOf(const std::vector<ScreenCell>& cells) {
  std::string text;
  for (const ScreenCell& cell : cells) {
    for (char32_t c : cell.chars) {
      appendUtf8(text, c);
    }
  }
  return text;
}

std::string withoutTrailingBlanks(std::string text) {
  // For a row of blanks only, npos + 1 wraps to 0 and the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace

// Copies the row leaving the top of the screen, as the cells are libvterm's. Rows are kept oldest
// first, each with the width it had when it scrolled away.
int EmulatorCallbacks::pushLine(int columns, const VTermScreenCell* cells, void* user) {
  std::vector<ScreenCell> row;
  for (int column = 0; column < columns; ++column) {
    row.push_back(toScreenCell(cells[column]));
  }
  static_cast<TerminalEmulator*>(user)->scrollback_.push_back(std::move(row));
  return 1;
}

TerminalEmulator::TerminalEmulator(std::function<void(std::string_view)> answer, int rows,
                                   int columns)
    : answer_(std::move(answer)), rows_(rows), columns_(columns) {
  vterm_ = vterm_new(rows_, columns_);
  vterm_set_utf8(vterm_, 1);
  vterm_output_set_callback(vterm_, &EmulatorCallbacks::output, this);
  state_ = vterm_obtain_state(vterm_);
  screen_ = vterm_obtain_screen(vterm_);
  // Static because libvterm keeps the pointer, not a copy of the table.
  static const VTermScreenCallbacks kCallbacks = {
      .damage = &EmulatorCallbacks::damage,
      .moverect = nullptr,
      .movecursor = nullptr,
      .settermprop = &EmulatorCallbacks::setTermProp,
      .bell = &EmulatorCallbacks::bell,
      .resize = nullptr,
      .sb_pushline = &EmulatorCallbacks::pushLine,
      .sb_popline = nullptr,
  };
  vterm_screen_set_callbacks(screen_, &kCallbacks, this);
  // The reset follows the callbacks so that the cursor visibility it reports reaches setTermProp.
  vterm_screen_reset(screen_, 1);
}

// This frees the state and the screen too, which belong to the vterm.
TerminalEmulator::~TerminalEmulator() { vterm_free(vterm_); }

// A sequence may be split between calls; libvterm keeps its parser state.
void TerminalEmulator::feed(std::string_view bytes) {
  vterm_input_write(vterm_, bytes.data(), bytes.size());
}

void TerminalEmulator::resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(vterm_, rows, columns);
}

ScreenCell TerminalEmulator::cell(int row, int column) const {
  if (row < 1 || row > rows_ || column < 1 || column > columns_) {
    ADD_FAILURE() << "no cell at row " << row << ", column " << column;
    return {};
  }
  VTermScreenCell raw{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &raw);
  return toScreenCell(raw);
}

std::string TerminalEmulator::fullRowText(int row) const {
  std::vector<ScreenCell> cells;
  for (int column = 1; column <= columns_; ++column) {
    cells.push_back(cell(row, column));
  }
  return textOf(cells);
}

std::string TerminalEmulator::rowText(int row) const {
  // Checked here as well, so that a bad row gives one failure instead of one for each column.
  if (row < 1 || row > rows_) {
    ADD_FAILURE() << "no row " << row;
    return {};
  }
  return withoutTrailingBlanks(fullRowText(row));
}

// Looks at one row at a time: text that wraps onto the next row is not found, nor are rows
// scrolled away.
bool TerminalEmulator::contains(std::string_view text) const {
  for (int row = 1; row <= rows_; ++row) {
    if (fullRowText(row).find(text) != std::string::npos) {
      return true;
    }
  }
  return false;
}

CursorState TerminalEmulator::cursor() const {
  VTermPos position{};
  vterm_state_get_cursorpos(state_, &position);
  return {position.row + 1, position.col + 1, cursorVisible_};
}

// The colours and attributes the next printed character would get, taken from the terminal state
// and not from a cell.
ScreenCell TerminalEmulator::pen() const {
  VTermValue foreground{};
  VTermValue background{};
  VTermValue blink{};
  VTermValue bold{};
  VTermValue reverse{};
  vterm_state_get_penattr(state_, VTERM_ATTR_FOREGROUND, &foreground);
  vterm_state_get_penattr(state_, VTERM_ATTR_BACKGROUND, &background);
  vterm_state_get_penattr(state_, VTERM_ATTR_BLINK, &blink);
  vterm_state_get_penattr(state_, VTERM_ATTR_BOLD, &bold);
  vterm_state_get_penattr(state_, VTERM_ATTR_REVERSE, &reverse);
  ScreenCell result;
  result.foreground = pcColourOf(foreground.color, true);
  result.background = pcColourOf(background.color, false);
  result.blink = blink.boolean != 0;
  result.bold = bold.boolean != 0;
  result.reverse = reverse.boolean != 0;
  return result;
}

std::string TerminalEmulator::scrollbackRow(int index) const {
  if (index < 1 || index > scrollbackSize()) {
    ADD_FAILURE() << "no scrollback row " << index << " of " << scrollbackSize();
    return {};
  }
  return withoutTrailingBlanks(textOf(scrollback_[static_cast<std::size_t>(index - 1)]));
}

ScreenCell TerminalEmulator::scrollbackCell(int index, int column) const {
  // The index is tested first, so the row is looked up only when it exists; the column limit is
  // that row's own width, not the present one.
  if (index < 1 || index > scrollbackSize() || column < 1 ||
      column > static_cast<int>(scrollback_[static_cast<std::size_t>(index - 1)].size())) {
    ADD_FAILURE() << "no scrollback cell at row " << index << ", column " << column;
    return {};
  }
  return scrollback_[static_cast<std::size_t>(index - 1)][static_cast<std::size_t>(column - 1)];
}

std::string TerminalEmulator::screenDump() const {
  std::ostringstream dump;
  dump << "   +" << std::string(static_cast<std::size_t>(columns_), '-') << "+\n";
  for (int row = 1; row <= rows_; ++row) {
    dump << (row < 10 ? " " : "") << row << " |" << fullRowText(row) << "|\n";
  }
  dump << "   +" << std::string(static_cast<std::size_t>(columns_), '-') << "+\n";
  const CursorState at = cursor();
  dump << "cursor at row " << at.row << ", column " << at.column << (at.visible ? "" : " (hidden)")
       << "; " << scrollbackSize() << " rows scrolled away";
  return dump.str();
}

std::string utf8Of(const std::u32string& chars) {
  std::string text;
  for (char32_t c : chars) {
    appendUtf8(text, c);
  }
  return text;
}

// Expects well-formed UTF-8, as the bytes are not validated.
std::u32string decodeUtf8(std::string_view text) {
  std::u32string decoded;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The mask keeps the lead byte's payload: for E2 96 88 it is 0x3F >> 2 = 0x0F, leaving 2, and
    // the two following bytes bring it to 0x2588.
    std::uint32_t code = length == 1 ? lead : lead & (0x3Fu >> (length - 1));
    // A sequence cut off by the end of the text still yields one character from the bytes there.
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
      code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
    }
    decoded.push_back(static_cast<char32_t>(code));
    i += length;
  }
  return decoded;
}

}  // namespace qv::test
