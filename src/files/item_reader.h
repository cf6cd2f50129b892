#pragma once

#include <cstdint>
#include <string_view>

#include "base/failure.h"
#include "base/texts.h"
#include "platform/file_system.h"

namespace qv {

// Reads the items of a text file front to back: comma- and line-separated, text items quoted
// or not, lines ending with CR LF, CR or LF. The file is read in chunks, so a long item costs
// about its length; byte 26 ends the file as the physical end does, and so does a read error,
// which is kept to be reported.
class ItemReader {
 public:
  // The file open on the descriptor, of the size it had when opened (room for a long item).
  ItemReader(platform::FileSystem& fileSystem, int descriptor, std::uint64_t fileSize)
      : fileSystem_(fileSystem), descriptor_(descriptor), fileSize_(fileSize) {}

  // The next item as a text: a quoted one without its quotes, an unquoted one trimmed.
  // inputPastEndOfFile when the file ends first; a read error's code when one came while
  // reading.
  Outcome<Text> nextText();
  // The text of the next item read as a number (a blank or a comma also ends it); failures
  // as for nextText.
  Outcome<Text> nextNumberText();
  // The system's error of the read that failed, 0 when none did.
  int readError() const { return readError_; }
  // Whether the file starts with a UTF-16 byte-order mark. Its items would all be misread:
  // every read fails with pathFileAccessError, and nothing of it is taken. A UTF-8 mark at the
  // start is skipped.
  bool isUtf16();

  // The byte source that the item syntax works on.
  static constexpr int kEnd = -1;
  int peek();
  void take() { ++next_; }
  // Takes the byte that ends the item (a comma, a line end, a blank, a closing quote): from
  // here on a read error no longer cuts the item short.
  void takeItemEnd() {
    take();
    itemEnded_ = true;
  }
  // Takes every byte up to the first of the stop bytes, or to the end, onto the item.
  void takeRunOnto(Text& item, std::string_view stops);

 private:
  // Reaches the next item, lets takeItem read it and reports the read error it met, if any.
  template <class TakeItem>
  Outcome<Text> nextItem(TakeItem takeItem);
  bool refill();

  platform::FileSystem& fileSystem_;
  int descriptor_;
  std::uint64_t fileSize_;
  std::uint64_t offset_ = 0;
  bool itemEnded_ = false;
  Text chunk_;
  std::size_t next_ = 0;
  bool ended_ = false;
  bool started_ = false;
  bool utf16_ = false;
  int readError_ = 0;
};

}  // namespace qv
