#include "files/open_files.h"

#include <algorithm>

#include "files/open_file.h"

namespace qv {

void OpenFiles::closeAll() {
  // Each close drops the file from the list.
  while (!open_.empty()) {
    open_.back()->close();
  }
}

void OpenFiles::drop(const OpenFile& file) {
  const auto found = std::find(open_.begin(), open_.end(), &file);
  if (found != open_.end()) {
    open_.erase(found);
  }
}

}  // namespace qv
