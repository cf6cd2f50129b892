#include "platform/standard_streams.h"

#include <windows.h>

namespace qv::platform {
namespace {

// Whether the handle of a standard stream was closed by whoever started the run: no handle at
// all, or one the system no longer knows. Wine gives a closed descriptor a "disk file" that no
// call takes, and answers the same GetFileInformationByHandle error for a Linux file handed in
// (qvedit.exe < answers > out); only the file takes a transfer of no bytes in its direction.
bool isClosed(HANDLE handle, DWORD stream) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    return true;
  }
  SetLastError(NO_ERROR);
  const DWORD type = GetFileType(handle);
  if (type == FILE_TYPE_UNKNOWN) {
    return GetLastError() == ERROR_INVALID_HANDLE;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (type != FILE_TYPE_DISK || GetFileInformationByHandle(handle, &info) ||
      GetLastError() != ERROR_INVALID_HANDLE) {
    return false;
  }
  char none = 0;
  DWORD moved = 0;
  return stream == STD_INPUT_HANDLE ? !ReadFile(handle, &none, 0, &moved, nullptr)
                                    : !WriteFile(handle, &none, 0, &moved, nullptr);
}

}  // namespace

bool openClosedStandardStreams() {
  constexpr DWORD kStreams[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (const DWORD stream : kStreams) {
    if (!isClosed(GetStdHandle(stream), stream)) {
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
