/*
 * Edits one answer line at a byte position. Every operation keeps the cursor between 0 and the
 * line's length, which the erase and insert calls rely on.
 */
#include "console/line_editor.h"

namespace qv {

bool LineEditor::type(std::uint8_t byte) {
  const char c = static_cast<char>(byte);
  // Overwriting keeps the length, so it works even in a full line; at the end of the line both
  // modes append.
  if (!insertMode_ && cursor_ < line_.size()) {
    line_[cursor_++] = c;
    return true;
  }
  if (line_.size() >= limit_) {
    return false;
  }
  line_.insert(cursor_++, 1, c);
  return true;
}

void LineEditor::left() {
  if (cursor_ > 0) {
    --cursor_;
  }
}

void LineEditor::right() {
  if (cursor_ < line_.size()) {
    ++cursor_;
  }
}

void LineEditor::backspace() {
  if (cursor_ > 0) {
    line_.erase(--cursor_, 1);
  }
}

void LineEditor::deleteUnderCursor() {
  if (cursor_ < line_.size()) {
    line_.erase(cursor_, 1);
  }
}

void LineEditor::clear() {
  line_.clear();
  cursor_ = 0;
}

void LineEditor::clearToStart() {
  line_.erase(0, cursor_);
  cursor_ = 0;
}

void LineEditor::clearToEnd() { line_.erase(cursor_); }

void LineEditor::deleteWordBefore() {
  std::size_t start = cursor_;
  while (start > 0 && line_[start - 1] == ' ') {
    --start;
  }
  while (start > 0 && line_[start - 1] != ' ') {
    --start;
  }
  // With "ab cd  " and the cursor at 7, start goes to 5, then 3, leaving "ab ".
  line_.erase(start, cursor_ - start);
  cursor_ = start;
}

}  // namespace qv
