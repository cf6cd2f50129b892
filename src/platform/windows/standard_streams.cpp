#include "platform/standard_streams.h"

#include <windows.h>

namespace qv::platform {

bool openClosedStandardStreams() {
  constexpr DWORD kStreams[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (const DWORD stream : kStreams) {
    const HANDLE handle = GetStdHandle(stream);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
      continue;
    }
    // A missing stream reads as empty and takes every write, as /dev/null does.
    const DWORD access = stream == STD_INPUT_HANDLE ? GENERIC_READ : GENERIC_WRITE;
    const HANDLE null = CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (null == INVALID_HANDLE_VALUE || !SetStdHandle(stream, null)) {
      return false;
    }
  }
  return true;
}

}  // namespace qv::platform
