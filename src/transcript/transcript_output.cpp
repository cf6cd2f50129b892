/*
 * Gathers the printed cells as UTF-8 text in one buffer that goes to the writer at a flush, while
 * a flag remembers whether the current row still lacks its line end.
 */
#include "transcript/transcript_output.h"

#include <utility>

#include "base/cp437.h"

namespace qv {
namespace {

// A blinking foreground shows its colour; a background of 8..15 shows as n - 8.
bool canBeSeen(const Cell& cell) { return cell.foreground % 16 != cell.background % 8; }

}  // namespace

TranscriptOutput::TranscriptOutput(Write write) : write_(std::move(write)) {}

void TranscriptOutput::printCell(const Cell& cell) {
  buffer_ += canBeSeen(cell) ? glyphOf(cell.byte) : std::string_view(" ");
  rowUnfinished_ = true;
}

void TranscriptOutput::endRow(const Cell&) {
  buffer_ += '\n';
  rowUnfinished_ = false;
}

void TranscriptOutput::clear(const Cell&) {
  // Behind a finished row nothing is added, so a clear leaves no blank line.
  if (rowUnfinished_) {
    buffer_ += '\n';
    rowUnfinished_ = false;
  }
}

void TranscriptOutput::flush() {
  if (buffer_.empty()) {
    return;
  }
  write_(buffer_);
  buffer_.clear();
}

}  // namespace qv
