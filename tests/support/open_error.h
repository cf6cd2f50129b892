#pragma once

#include <string>

#include "platform/file_system.h"

namespace qv::test {

// The error an open of the name gives, for real.
inline int openError(const std::string& name, platform::FileAccess access) {
  const platform::OpenedFile opened =
      platform::openFile(name, access, platform::MissingFile::mustExist);
  if (opened.descriptor >= 0) {
    platform::closeFile(opened.descriptor);
  }
  return opened.error;
}

}  // namespace qv::test
