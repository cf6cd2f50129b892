/*
 * Joins an open file to an item reader: open checks the name, opens it for reading and has the
 * descriptor adopted, and only then does items_ exist for the reads to use. An empty items_
 * therefore means that the file is not open.
 */
#include "files/item_file.h"

#include <string>
#include <utility>

#include "base/cp437.h"
#include "base/number_syntax.h"

namespace qv {

FileFailure ItemFile::open(const Text& name) {
  const FileFailure problem = openingProblem(name);
  if (!problem.ok()) {
    return problem;
  }
  const std::string systemName = fileSystemNameOf(name);
  const platform::OpenedFile opened =
      fileSystem().open(systemName, platform::FileAccess::readOnly,
                        platform::MissingFile::mustExist, platform::SymbolicLinks::follow);
  if (opened.descriptor < 0) {
    return failed(openFailure(fileSystem(), opened.error, systemName));
  }
  const FileFailure adopted = adopt(opened.descriptor, systemName);
  // A failed adopt has already closed the descriptor, so no reader may be built on it.
  if (adopted.ok()) {
    items_.emplace(fileSystem(), opened.descriptor, sizeWhenOpened());
  }
  return adopted;
}

template <class T>
Outcome<T> ItemFile::noted(Outcome<T> read) {
  // A failure with no system error behind it, such as the end of the file, is kept with error 0.
  if (!read.ok() && items_.has_value()) {
    (void)failed(FileFailure(read.failure, items_->readError()));
  }
  return read;
}

Outcome<Text> ItemFile::readText() {
  if (!items_.has_value()) {
    return failedWith<Text>(Failure::badFileNameOrNumber);
  }
  return noted(items_->nextText());
}

Outcome<Real> ItemFile::readNumber() {
  if (!items_.has_value()) {
    return failedWith<Real>(Failure::badFileNameOrNumber);
  }
  const Outcome<Text> item = noted(items_->nextNumberText());
  if (!item.ok()) {
    return Outcome<Real>::failed(item.failure);
  }
  return noted(textToNumber(item.value));
}

}  // namespace qv
