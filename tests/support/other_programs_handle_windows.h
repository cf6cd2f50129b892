#pragma once

#include <windows.h>

#include "support/temp_dir.h"

namespace qv::test {

// Another program's handle on a file of the directory, with the access and the sharing it
// asks for, until the object goes (Windows tests only).
class OtherProgramsHandle {
 public:
  OtherProgramsHandle(const TempDir& dir, const char* name, DWORD access, DWORD share)
      : handle_(CreateFileW((dir.path() / pathOfUtf8(name)).wstring().c_str(), access, share,
                            nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~OtherProgramsHandle() { CloseHandle(handle_); }
  OtherProgramsHandle(const OtherProgramsHandle&) = delete;
  OtherProgramsHandle& operator=(const OtherProgramsHandle&) = delete;
  HANDLE handle() const { return handle_; }

 private:
  HANDLE handle_;
};

}  // namespace qv::test
