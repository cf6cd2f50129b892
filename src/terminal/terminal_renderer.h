#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/screen_output.h"

namespace qv {

// What the terminal is known to lack, as the environment tells it.
struct TerminalAbilities {
  // false: no colour at all (NO_COLOR, a terminal without colour): no SGR colour, and text
  // that could not be seen, its foreground being its background, drawn as blanks.
  bool colours = true;
  // false: no cursor shape (DECSCUSR), which the Linux console does not know.
  bool cursorShape = true;
};

// Shows the screen on an ECMA-48 terminal as a stream of bytes. The terminal's own scrolling
// and scrollback stay in use: no alternate screen, no scroll region, and no row printed before
// is ever addressed again except the few rows of the answer being typed, reached by relative
// moves. Every byte is shown as its glyph, so no byte of a text is ever a control byte.
//
// Every sequence it emits:
//   ESC [ Ps ; ... m   SGR, only where a cell's colours differ from the terminal's:
//                      0 reset (the first time, and at the end of the run), 5 / 25 blinking
//                      on / off, 30..37 and 90..97 foreground, 40..47 background (always
//                      explicit, never the terminal's default 49); without colours only 0,
//                      5 and 25
//   ESC [ n B  LF ...  before every clear: the cursor to the bottom row, then n line feeds
//                      (n the terminal's row count), which scroll the screen into the
//                      terminal's scrollback rather than erasing it
//   ESC [ H  ESC [ 2 J clear: cursor home, then erase the display in the current background
//   CR LF              a line end, and the wrap behind column 80 (so a wider terminal shows
//                      the same rows); also the way into a row an answer being edited has
//                      not reached yet, as a move down does not scroll at the bottom row; the
//                      run's last line ends come after the reset to the terminal's colours
//   ESC [ J            erase below the cursor: at the end of the run, in the terminal's own
//                      colours; below the fresh row an answer is drawn on again after the
//                      terminal's width changed, and below the prompt's row for Ctrl-L
//   BEL                the bell
//   CR, BS, ESC [ n A, ESC [ n B, ESC [ n C, ESC [ n D
//                      while an answer is edited: to column 1, one column left, n rows up,
//                      n rows down, n columns right, n columns left (n left out for 1)
//   ESC [ ? 25 l  ESC [ ? 25 h
//                      the cursor hidden while a long change of an answer is drawn, and
//                      shown again
//   ESC [ 3 SP q  ESC [ 1 SP q  ESC [ 0 SP q
//                      DECSCUSR while an answer is typed: a blinking underline while typing
//                      overwrites, a blinking block while it inserts; the user's own cursor
//                      again once the answer is done. Never without cursorShape.
// While an answer is edited only what changed is written: a character appended is that
// character, a cursor move is a move, an insert or a delete the rest of the line and a move
// back. The answer wraps at the terminal's width as last told (widthChanged), at most 80, and
// at the end of each of the screen's 80-column rows, where the finished answer's line end comes.
class TerminalRenderer : public ScreenOutput {
 public:
  using Write = std::function<void(std::string_view)>;
  static constexpr int kUnknownRows = 24;
  // wasLent: true once after the terminal was given to another program and back (the run
  // was stopped and continued); the colours are then set again before the next bytes.
  // terminalRows: the terminal's row count (0 when unknown: kUnknownRows is taken).
  explicit TerminalRenderer(Write write, std::function<bool()> wasLent = {},
                            int terminalRows = kUnknownRows, TerminalAbilities abilities = {});

  void printCell(const Cell& cell) override;
  void endRow(const Cell& blank) override;
  void clear(const Cell& blank) override;
  void bell() override;
  void showAnswer(const AnswerView& view) override;
  void rewindAnswer() override;
  void deviceReturned() override;
  void showTypingMode(TypingMode mode) override;
  void widthChanged(int columns) override;
  void restartAnswerRow() override;
  void giveBack() override;
  void flush() override;

 private:
  struct Shown {
    int foreground = 0;  // SGR code
    int background = 0;  // SGR code
    bool blinking = false;
  };
  // Where the terminal's cursor is while an answer is edited, counted from the answer's row.
  struct EditCursor {
    int row = 0;
    int column = 1;                 // 1..width
    bool behindLastColumn = false;  // after a cell in the last column: the next one wraps
  };

  void setColours(const Cell& cell);
  std::string fullColours() const;
  void setBackground(const Cell& cell);
  void putGlyph(const Cell& cell);
  void editPut(const Cell& cell);
  void editMoveTo(std::size_t position);
  // Where a cell of the answer's rows is on the terminal, from the first cell of the prompt's
  // row (linear 0): the row counted from the prompt's, and the column.
  struct Place {
    int row = 0;
    int column = 1;
  };
  Place placeOf(std::size_t linear) const;
  int rowsPerScreenRow() const;
  // The last column of a terminal row of the answer: the width, or the end of a screen row.
  int lastColumnOf(int row) const;
  void moveToLinear(std::size_t linear);
  void placeCursor(std::size_t position);
  static std::string rightBy(int columns);

  Write write_;
  std::function<bool()> wasLent_;
  std::string buffer_;
  std::optional<Shown> shown_;
  bool editing_ = false;
  EditCursor editCursor_;
  int lowestEditRow_ = 0;
  std::string shownText_;
  Cell lead_;
  int leadColumn_ = 1;
  TypingMode shownMode_ = TypingMode::none;
  int terminalRows_;
  TerminalAbilities abilities_;
  int width_ = 80;  // where an answer wraps: the terminal's width, at most 80
  // The line ends at the end of the buffer, with the background set for them: where they
  // start, how many, where they end (npos: none there).
  struct LineEnds {
    std::size_t start = std::string::npos;
    std::size_t count = 0;
    std::size_t end = std::string::npos;
  };
  LineEnds lastLineEnds_;
};

}  // namespace qv
