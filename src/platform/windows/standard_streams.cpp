#include "platform/standard_streams.h"

#include <windows.h>

namespace qv::platform {

bool openClosedStandardStreams() {
  constexpr DWORD kStreams[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (const DWORD stream : kStreams) {
    const HANDLE handle = GetStdHandle(stream);
    // A stream closed by whoever started the run is no handle at all, or one the system no
    // longer knows: Wine gives a closed descriptor a "disk file" that no call takes.
    BY_HANDLE_FILE_INFORMATION info{};
    const bool missing =
        handle == nullptr || handle == INVALID_HANDLE_VALUE ||
        (GetFileType(handle) == FILE_TYPE_UNKNOWN && GetLastError() == ERROR_INVALID_HANDLE) ||
        (GetFileType(handle) == FILE_TYPE_DISK && !GetFileInformationByHandle(handle, &info) &&
         GetLastError() == ERROR_INVALID_HANDLE);
    if (!missing) {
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
