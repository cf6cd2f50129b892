#include "files/item_reader.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "base/cp437.h"
#include "files/system_errors.h"
#include "platform/file_system.h"

namespace qv {
namespace {

constexpr std::size_t kChunkBytes = 16 * 1024;
constexpr char kEndOfFileMark = 26;

// The blanks skipped around a separator; a line end is a separator of its own.
bool isSeparatorBlank(int c) { return c == ' ' || c == '\t'; }

// Takes one comma or one line end when one comes next: CR LF, a CR alone or an LF alone (files
// written on Unix end their lines with LF). Anything else is left for the next item.
void takeCommaOrLineEnd(ItemReader& source) {
  const int next = source.peek();
  if (next == ',' || next == '\n') {
    source.takeItemEnd();
  } else if (next == '\r') {
    source.takeItemEnd();
    if (source.peek() == '\n') {
      source.take();
    }
  }
}

// After a closing quote or a space: blanks are skipped, then one comma or one line end is
// taken.
void takeSeparator(ItemReader& source) {
  while (isSeparatorBlank(source.peek())) {
    source.take();
  }
  takeCommaOrLineEnd(source);
}

// Inside the quotes every byte belongs to the text, line ends too.
Text quotedText(ItemReader& source) {
  source.take();
  Text item;
  source.takeRunOnto(item, "\"");
  if (source.peek() == '"') {
    source.takeItemEnd();
    takeSeparator(source);
  }
  return item;
}

Text unquotedText(ItemReader& source) {
  Text item;
  source.takeRunOnto(item, ",\r\n");
  takeCommaOrLineEnd(source);
  const std::size_t first = item.find_first_not_of(" \t");
  if (first == Text::npos) {
    return {};
  }
  item.erase(item.find_last_not_of(' ') + 1);
  item.erase(0, first);
  return item;
}

// The text of a number item, ended by a comma, a blank or a line end.
Text numberText(ItemReader& source) {
  Text item;
  source.takeRunOnto(item, ", \r\n");
  if (source.peek() == ' ') {
    source.takeItemEnd();
    takeSeparator(source);
  } else {
    takeCommaOrLineEnd(source);
  }
  return item;
}

}  // namespace

int ItemReader::peek() {
  if (next_ == chunk_.size() && !refill()) {
    return kEnd;
  }
  return static_cast<unsigned char>(chunk_[next_]);
}

void ItemReader::takeRunOnto(Text& item, std::string_view stops) {
  while (peek() != kEnd) {
    const std::size_t stop = std::min(chunk_.find_first_of(stops, next_), chunk_.size());
    // An item longer than a chunk gets room for the rest of the file at once, instead of
    // growing by doubling: a huge item then costs about its own size, not twice that.
    const std::size_t grown = item.size() + (stop - next_);
    if (grown > kChunkBytes && item.capacity() < grown) {
      const std::uint64_t consumed = offset_ - chunk_.size() + next_;
      const std::uint64_t rest = fileSize_ > consumed ? fileSize_ - consumed : 0;
      item.reserve(std::max<std::uint64_t>(grown, item.size() + rest));
    }
    item.append(chunk_, next_, stop - next_);
    next_ = stop;
    if (stop < chunk_.size()) {
      return;
    }
  }
}

bool ItemReader::refill() {
  if (ended_) {
    return false;
  }
  chunk_.resize(kChunkBytes);
  const platform::Transfer got = fileSystem_.read(descriptor_, offset_, chunk_.data(), kChunkBytes);
  offset_ += got.count;
  chunk_.resize(got.count);
  next_ = 0;
  readError_ = got.error;
  const std::size_t mark = chunk_.find(kEndOfFileMark);
  if (mark != Text::npos) {
    chunk_.resize(mark);
    ended_ = true;
  }
  if (got.error != 0 || got.count < kChunkBytes) {
    ended_ = true;
  }
  // A byte-order mark is looked for in the file's first bytes only.
  if (!started_) {
    started_ = true;
    const std::string_view first(chunk_);
    utf16_ = startsWithUtf16Mark(first);
    if (first.starts_with(kUtf8Mark)) {
      next_ = kUtf8Mark.size();
      if (next_ == chunk_.size()) {
        return refill();
      }
    }
  }
  return !chunk_.empty();
}

bool ItemReader::isUtf16() {
  (void)peek();
  return utf16_;
}

template <class TakeItem>
Outcome<Text> ItemReader::nextItem(TakeItem takeItem) {
  if (isUtf16()) {
    return Outcome<Text>::failed(Failure::pathFileAccessError);
  }
  while (peek() == ' ') {
    take();
  }
  if (peek() == kEnd) {
    return Outcome<Text>::failed(readError_ != 0 ? transferFailure(readError_).failure
                                                 : Failure::inputPastEndOfFile);
  }
  itemEnded_ = false;
  Text item = takeItem(*this);
  // An item that a read error cut short is no item; one whose end came before the error is
  // whole, and the error is met by the next item.
  if (readError_ != 0 && !itemEnded_) {
    return Outcome<Text>::failed(transferFailure(readError_).failure);
  }
  return {std::move(item)};
}

Outcome<Text> ItemReader::nextText() {
  return nextItem([](ItemReader& source) {
    return source.peek() == '"' ? quotedText(source) : unquotedText(source);
  });
}

Outcome<Text> ItemReader::nextNumberText() { return nextItem(numberText); }

}  // namespace qv
