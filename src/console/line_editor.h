#pragma once

#include <cstddef>
#include <cstdint>

#include "base/texts.h"

namespace qv {

// The answer line being typed and the editing operations on it. Each answer starts empty in
// overwrite mode; the line never grows beyond its limit.
class LineEditor {
 public:
  explicit LineEditor(std::size_t limit) : limit_(limit) {}

  // Overwrites the character under the cursor, or inserts before it, and moves on; false,
  // and nothing changed, when that would make the line longer than the limit.
  [[nodiscard]] bool type(std::uint8_t byte);
  void toggleInsert() { insertMode_ = !insertMode_; }
  void left();
  void right();
  void home() { cursor_ = 0; }
  void end() { cursor_ = line_.size(); }
  // Removes the character before the cursor.
  void backspace();
  // Removes the character under the cursor.
  void deleteUnderCursor();
  // Esc: the whole line is cleared.
  void clear();
  // Removes everything before the cursor (Ctrl-U), or from the cursor on (Ctrl-K).
  void clearToStart();
  void clearToEnd();
  // Removes the word before the cursor and the blanks behind it, as a shell's Ctrl-W does: a
  // word runs up to a blank.
  void deleteWordBefore();

  const Text& line() const { return line_; }
  std::size_t cursor() const { return cursor_; }
  bool insertMode() const { return insertMode_; }

 private:
  std::size_t limit_;
  Text line_;
  std::size_t cursor_ = 0;
  bool insertMode_ = false;
};

}  // namespace qv
