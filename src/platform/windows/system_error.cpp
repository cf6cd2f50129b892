/*
 * Translates Windows error codes, carried as int, into the program's own ErrorKind and into
 * English text for messages. The two functions are independent: a code that falls under
 * ErrorKind::other can still have a text of its own.
 */
#include "platform/system_error.h"

#include <windows.h>

namespace qv::platform {
namespace {

// Missing from older MinGW headers.
constexpr DWORD kDiskQuotaExceeded = 1295;  // ERROR_DISK_QUOTA_EXCEEDED

}  // namespace

ErrorKind errorKind(int error) {
  switch (static_cast<DWORD>(error)) {
    case NO_ERROR:
      return ErrorKind::none;
    // The directory was found but not the file in it; a directory missing on the way gives
    // ERROR_PATH_NOT_FOUND instead.
    case ERROR_FILE_NOT_FOUND:
      return ErrorKind::missingFile;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_DIRECTORY:  // a file where a directory should be
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ErrorKind::missingDirectory;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_PRIVILEGE_NOT_HELD:
      return ErrorKind::accessRefused;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
    case ERROR_BUSY:
      return ErrorKind::inUse;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kDiskQuotaExceeded:
      return ErrorKind::diskFull;
    case ERROR_FILE_TOO_LARGE:
      return ErrorKind::fileTooLarge;
    case ERROR_TOO_MANY_OPEN_FILES:
      return ErrorKind::tooManyFiles;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_NO_UNICODE_TRANSLATION:
      return ErrorKind::badName;
    // Both are general codes for a request that is not supported, and they map to noLocks
    // whichever call failed.
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
      return ErrorKind::noLocks;
    default:
      return ErrorKind::other;
  }
}

std::string errorText(int error) {
  char* text = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address through the cast
  // pointer. IGNORE_INSERTS leaves marks such as %1 alone, as no arguments are passed for them.
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error), MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT),
      reinterpret_cast<LPSTR>(&text), 0, nullptr);
  // The copy has to be made before LocalFree; on failure the pointer is still null, which
  // LocalFree accepts.
  std::string described = length > 0 ? std::string(text, length) : "";
  LocalFree(text);
  // The system's text ends in a full stop and a line end; the message has its own end.
  while (!described.empty() &&
         (described.back() == '\n' || described.back() == '\r' || described.back() == '.')) {
    described.pop_back();
  }
  // Without a system text in English, code 99999 reads "error 99999".
  return described.empty() ? "error " + std::to_string(error) : described;
}

}  // namespace qv::platform
