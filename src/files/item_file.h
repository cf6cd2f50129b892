#pragma once

#include <optional>

#include "base/failure.h"
#include "base/numbers.h"
#include "base/texts.h"
#include "files/item_reader.h"
#include "files/open_file.h"
#include "files/open_files.h"

namespace qv {

// A data file read item by item, front to back (item_reader.h has the syntax). Held by the
// procedure that reads it; closed when it goes out of scope.
class ItemFile : public OpenFile {
 public:
  explicit ItemFile(OpenFiles& files) : OpenFile(files) {}
  ~ItemFile() override { close(); }

  // Opens an existing file, its first item next. Fails with badFileNameOrNumber for an empty
  // name, fileAlreadyOpen while this one is open, fileNotFound, pathNotFound (a missing
  // directory), badFileName, tooManyFiles, permissionDenied (held), and pathFileAccessError
  // (refused, or no regular file).
  FileFailure open(const Text& name);
  // The next item as a text or as a number; inputPastEndOfFile at the end of the file,
  // badFileNameOrNumber while not open; overflow for a number beyond the single-precision
  // range (the item is used up all the same).
  Outcome<Text> readText();
  Outcome<Real> readNumber();
  // Whether the file starts with a UTF-16 byte-order mark: every read of it fails with
  // pathFileAccessError, and nothing of it is taken (a UTF-8 mark is skipped).
  bool isUtf16() { return items_ && items_->isUtf16(); }

 private:
  void afterClosing() override { items_.reset(); }
  // Keeps the system's error behind a failed read as the file's last failure.
  template <class T>
  Outcome<T> noted(Outcome<T> read);

  std::optional<ItemReader> items_;
};

}  // namespace qv
