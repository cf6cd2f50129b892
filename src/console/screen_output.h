#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qv {

// One character cell of the screen: the byte shown there and its colours (foreground 0..31,
// 16..31 blinking; background 0..15).
struct Cell {
  std::uint8_t byte = ' ';
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// Whether a cell's text can be seen: its foreground as shown (a blinking one shows its colour)
// differs from its background as shown (8..15 show as n - 8).
inline bool isVisible(const Cell& cell) { return cell.foreground % 16 != cell.background % 8; }

// The answer as it is being typed, for a device that shows the editing live. The cell just
// before the answer (the blank behind the prompt's "?") is drawn again with it, so that the
// drawing always starts from a cell that is already on the device.
struct AnswerView {
  Cell lead;
  int leadColumn = 1;      // 1..80, the column of the lead cell on its row
  std::string_view text;   // the answer's bytes, drawn in the colours of the lead cell
  std::size_t cursor = 0;  // 0..text.size(), where the next key edits
};

// What typing does while an answer is edited, for a device that shows it (in the cursor's
// shape): none outside an answer.
enum class TypingMode { none, overwrite, insert };

// What the screen tells a device, as a stream: the device keeps its own cursor and follows.
class ScreenOutput {
 public:
  virtual ~ScreenOutput() = default;

  // A cell printed at the device's cursor, which then moves one column on.
  virtual void printCell(const Cell& cell) = 0;
  // The cursor to column 1 of the next row, both for a line end and for the wrap behind
  // column 80. Rows that scroll in take the background of blank.
  virtual void endRow(const Cell& blank) = 0;
  // The whole screen filled with blank, the cursor to its first cell.
  virtual void clear(const Cell& blank) = 0;
  virtual void bell() = 0;
  // Draws the answer being typed in place of the one drawn before.
  virtual void showAnswer(const AnswerView& view) = 0;
  // Puts the cursor back right behind the lead cell, where the finished answer is then
  // printed cell by cell; nothing when no answer has been shown since the last rewind.
  virtual void rewindAnswer() = 0;
  // The device was given to another program and back (the run was stopped as a shell's job
  // and continued): its cursor stands in column 1 of some row and its colours are unknown.
  // An answer being typed is drawn afresh by the next showAnswer, from the cursor on.
  virtual void deviceReturned() {}
  // Shows whether typing overwrites or inserts, or that no answer is being typed; a device
  // that cannot show it ignores it.
  virtual void showTypingMode(TypingMode /*mode*/) {}
  // The device is now `columns` wide (0: not known). Before an answer is shown this only
  // sets the width its typing wraps at; once it is shown, the rows it was drawn on are left
  // as the device keeps them (a terminal may have cut or moved them), and the cursor goes to
  // column 1 of a fresh row below them, where the caller draws the prompt's row up to the lead
  // cell again. The answer is then drawn afresh by the next showAnswer.
  virtual void widthChanged(int /*columns*/) {}
  // The cursor back to where the prompt's row begins, with everything from there on erased,
  // for the caller to draw the row up to the lead cell again (Ctrl-L); the answer is then
  // drawn afresh by the next showAnswer. A device that shows no typing does nothing.
  virtual void restartAnswerRow() {}
  // The run ends: the device's own colours again for whatever follows the run, on the rest of
  // the screen too.
  virtual void giveBack() {}
  // Hands what is buffered to the device.
  virtual void flush() = 0;
};

}  // namespace qv
