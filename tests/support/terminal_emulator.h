#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;
struct VTermState;

namespace qv::test {

// A colour that is not one of the 16 PC colours: the terminal's own default colour (no SGR
// colour, or SGR 39 / 49), and anything else (a 256-colour index above 15, a true colour).
inline constexpr int kDefaultColour = -1;
inline constexpr int kOtherColour = -2;

// One character cell of the emulated terminal. Colours are PC palette numbers 0..15 (SGR 31
// reads back as 4, red), or kDefaultColour / kOtherColour.
struct ScreenCell {
  std::u32string chars;  // the cell's characters; U" " for a cell that was never written
  int foreground = kDefaultColour;
  int background = kDefaultColour;
  bool blink = false;
  bool bold = false;
  bool reverse = false;
};

struct CursorState {
  int row;     // 1..rows (25)
  int column;  // 1..columns (80); a character printed in the last column leaves it there
  bool visible;
};

// A terminal of 80 x 25 unless told otherwise (the libvterm emulator, UTF-8, no alternate
// screen) fed with bytes as a program writes them, read back as a user sees it: cells, colours,
// the cursor, the pen, and the rows that scrolled off the top. Rows and columns count from 1.
class TerminalEmulator {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  // answer takes the terminal's replies to queries (cursor position, device attributes), to
  // be handed back to the program as a real terminal's would be; none are kept without it.
  explicit TerminalEmulator(std::function<void(std::string_view)> answer = {}, int rows = kRows,
                            int columns = kColumns);
  ~TerminalEmulator();
  TerminalEmulator(const TerminalEmulator&) = delete;
  TerminalEmulator& operator=(const TerminalEmulator&) = delete;

  void feed(std::string_view bytes);
  // As a window resized: rows cut at the new width (this emulator moves no text between
  // rows), the cursor kept within the screen.
  void resize(int rows, int columns);
  int rows() const { return rows_; }
  int columns() const { return columns_; }

  ScreenCell cell(int row, int column) const;
  std::string rowText(int row) const;          // UTF-8, blanks at the end of the row removed
  std::string fullRowText(int row) const;      // UTF-8, all columns
  bool contains(std::string_view text) const;  // on some row, its full 80 columns
  CursorState cursor() const;
  // The attributes new text would be drawn in (chars is empty).
  ScreenCell pen() const;
  // Rows that scrolled off the top of the screen, oldest first: index 1..scrollbackSize().
  int scrollbackSize() const { return static_cast<int>(scrollback_.size()); }
  std::string scrollbackRow(int index) const;  // UTF-8, blanks at the end removed
  ScreenCell scrollbackCell(int index, int column) const;
  // The rows framed and numbered, then the cursor: for failure messages.
  std::string screenDump() const;
  // How many times a BEL came.
  int bellCount() const { return bells_; }

 private:
  friend struct EmulatorCallbacks;

  std::function<void(std::string_view)> answer_;
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermState* state_ = nullptr;
  std::vector<std::vector<ScreenCell>> scrollback_;
  int bells_ = 0;
  int rows_;
  int columns_;
  bool cursorVisible_ = true;
};

// The text as UTF-8, and UTF-8 text as characters.
std::string utf8Of(const std::u32string& chars);
std::u32string decodeUtf8(std::string_view text);

}  // namespace qv::test
