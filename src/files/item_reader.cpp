#include "files/item_reader.h"

#include <algorithm>
#include <utility>

#include "files/system_errors.h"
#include "platform/file_system.h"

namespace qv {
namespace {

constexpr std::size_t kChunkBytes = 16 * 1024;
constexpr char kEndOfFileMark = 26;

// The blanks skipped around a separator; a carriage return is part of a line end instead.
bool isSeparatorBlank(int c) { return c == ' ' || c == '\t' || c == '\n'; }

// Takes a carriage return and the line feed right after it.
void takeLineEnd(ItemReader& source) {
  source.take();
  if (source.peek() == '\n') {
    source.take();
  }
}

// After a closing quote or a space: blanks are skipped, then one comma or one line end is
// taken; anything else is left for the next item.
void takeSeparator(ItemReader& source) {
  while (isSeparatorBlank(source.peek())) {
    source.take();
  }
  if (source.peek() == ',') {
    source.take();
  } else if (source.peek() == '\r') {
    takeLineEnd(source);
  }
}

Text quotedText(ItemReader& source) {
  source.take();
  Text item;
  source.takeRunOnto(item, "\"");
  if (source.peek() == '"') {
    source.take();
    takeSeparator(source);
  }
  return item;
}

Text unquotedText(ItemReader& source) {
  Text item;
  for (source.takeRunOnto(item, ",\r\n"); source.peek() == '\n';
       source.takeRunOnto(item, ",\r\n")) {
    // A line feed without a carriage return ends no item and is dropped.
    source.take();
  }
  if (source.peek() == ',') {
    source.take();
  } else if (source.peek() == '\r') {
    takeLineEnd(source);
  }
  const std::size_t first = item.find_first_not_of(" \t");
  if (first == Text::npos) {
    return {};
  }
  item.erase(item.find_last_not_of(' ') + 1);
  item.erase(0, first);
  return item;
}

// The text of a number item; a line feed stays in it as a blank inside the number.
Text numberText(ItemReader& source) {
  Text item;
  source.takeRunOnto(item, ", \r");
  if (source.peek() == ',') {
    source.take();
  } else if (source.peek() == '\r') {
    takeLineEnd(source);
  } else if (source.peek() == ' ') {
    source.take();
    takeSeparator(source);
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
  const platform::Transfer got = platform::readAt(descriptor_, offset_, chunk_.data(), kChunkBytes);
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
  return !chunk_.empty();
}

template <class TakeItem>
Outcome<Text> ItemReader::nextItem(TakeItem takeItem) {
  while (peek() == ' ') {
    take();
  }
  if (peek() == kEnd) {
    return Outcome<Text>::failed(readError_ != 0 ? transferFailure(readError_)
                                                 : Failure::inputPastEndOfFile);
  }
  Text item = takeItem(*this);
  if (readError_ != 0) {
    return Outcome<Text>::failed(transferFailure(readError_));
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
