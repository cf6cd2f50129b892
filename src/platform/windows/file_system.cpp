#include "platform/file_system.h"

#include <windows.h>

#include <atomic>
#include <limits>
#include <optional>

#include "platform/windows/handles.h"
#include "platform/windows/link_calls.h"
#include "platform/windows/names.h"

namespace qv::platform {
namespace {

using windows::closeDescriptor;
using windows::descriptorFor;
using windows::handleOf;

// A file is shared with every other program for reading, writing and renaming, as a file on a
// POSIX system is: the ROM image opens while another program reads it, and a new dump can be
// moved over the old one while it is open.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A name of a device (CON, NUL, COM1, ...) is refused as a file with this error; its kind
// is none of the named ones.
constexpr int kDeviceRefused = ERROR_BAD_DEVICE;

// A name that is a symbolic link or a junction, opened not to be followed.
constexpr int kIsReparsePoint = 681;  // ERROR_STOPPED_ON_SYMLINK, missing from older headers

int lastError() { return static_cast<int>(GetLastError()); }

DWORD desiredAccess(FileAccess access) {
  switch (access) {
    case FileAccess::readWrite:
      return GENERIC_READ | GENERIC_WRITE;
    case FileAccess::writeOnly:
      return GENERIC_WRITE;
    case FileAccess::readOnly:
      break;
  }
  return GENERIC_READ;
}

FileStatus statusOfHandle(HANDLE handle) {
  FileStatus status;
  switch (GetFileType(handle)) {
    case FILE_TYPE_DISK:
      break;
    case FILE_TYPE_CHAR:
      status.kind = FileKind::characterDevice;
      return status;
    case FILE_TYPE_PIPE:
      status.kind = FileKind::fifo;
      return status;
    default:
      if (GetLastError() != NO_ERROR) {
        status.error = lastError();
      }
      return status;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) {
    status.error = lastError();
    return status;
  }
  status.kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::directory
                                                                        : FileKind::regular;
  // The volume and the file's index on it tell a file as a device and an inode number do.
  status.device = info.dwVolumeSerialNumber;
  status.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  status.permissions = info.dwFileAttributes;
  status.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return status;
}

// Opens the name for looking at only (no access to the contents, so it never meets a sharing
// violation), a directory too.
HANDLE openForStatus(const std::wstring& name) {
  return CreateFileW(name.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                     nullptr);
}

bool isSeparator(char c) { return c == '/' || c == '\\'; }

struct SystemName {
  std::wstring wide;
  int error = 0;
};

// The name as CreateFileW takes it, or the error of a name no file can have.
SystemName systemNameOf(const std::string& name) {
  if (windows::isDeviceName(name)) {
    return {{}, kDeviceRefused};
  }
  std::optional<std::wstring> wide = windows::wideNameOf(name);
  if (!wide) {
    return {{}, ERROR_NO_UNICODE_TRANSLATION};
  }
  if (windows::hasOverlongPart(*wide)) {
    return {{}, ERROR_FILENAME_EXCED_RANGE};
  }
  return {std::move(*wide), 0};
}

}  // namespace

OpenedFile openFile(const std::string& name, FileAccess access, MissingFile missing,
                    SymbolicLinks links) {
  const bool followLinks = links == SymbolicLinks::follow;
  const SystemName wide = systemNameOf(name);
  if (wide.error != 0) {
    return {-1, wide.error};
  }
  // The read-only attribute refuses writes as a permission does, also where a file system
  // would not hold to it itself (Wine as root, some network shares).
  const DWORD attributes = GetFileAttributesW(wide.wide.c_str());
  if (access != FileAccess::readOnly && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_READONLY) != 0 && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return {-1, ERROR_ACCESS_DENIED};
  }
  DWORD flags = FILE_ATTRIBUTE_NORMAL;
  if (!followLinks) {
    // The link itself is opened, so that it can be told and refused.
    flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  }
  const HANDLE handle =
      windows::createFile(wide.wide.c_str(), desiredAccess(access), kShareAll,
                          missing == MissingFile::create ? OPEN_ALWAYS : OPEN_EXISTING, flags);
  if (handle == INVALID_HANDLE_VALUE) {
    return {-1, lastError()};
  }
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    // A pipe or a device behind a name of its own (\\?\pipe\...): no file to work on.
    CloseHandle(handle);
    return {-1, kDeviceRefused};
  }
  if (!followLinks) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (windows::fileInformation(handle, &info) &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      CloseHandle(handle);
      return {-1, kIsReparsePoint};
    }
  }
  const int descriptor = descriptorFor(handle);
  if (descriptor < 0) {
    return {-1, ERROR_TOO_MANY_OPEN_FILES};
  }
  return {descriptor, 0};
}

FileStatus statusOf(int descriptor) {
  const HANDLE handle = handleOf(descriptor);
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
    FileStatus failed;
    failed.error = ERROR_INVALID_HANDLE;
    return failed;
  }
  return statusOfHandle(handle);
}

FileStatus statusOfName(const std::string& name) {
  FileStatus failed;
  const SystemName wide = systemNameOf(name);
  if (wide.error != 0) {
    failed.error = wide.error;
    return failed;
  }
  const HANDLE handle = openForStatus(wide.wide);
  if (handle == INVALID_HANDLE_VALUE) {
    failed.error = lastError();
    return failed;
  }
  const FileStatus status = statusOfHandle(handle);
  CloseHandle(handle);
  return status;
}

namespace {

// Whether offset + count still fits the system's file offsets.
bool fitsOffsets(std::uint64_t offset, std::size_t count) {
  const auto largest = static_cast<std::uint64_t>(std::numeric_limits<LONGLONG>::max());
  return offset <= largest && count <= largest - offset;
}

OVERLAPPED at(std::uint64_t offset) {
  OVERLAPPED position{};
  position.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  position.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return position;
}

// One call moves at most this much, so that the count fits a DWORD.
constexpr std::size_t kLargestPiece = 1u << 30;

}  // namespace

Transfer readAt(int descriptor, std::uint64_t offset, char* buffer, std::size_t count) {
  if (!fitsOffsets(offset, count)) {
    return {0, ERROR_NEGATIVE_SEEK};
  }
  const HANDLE handle = handleOf(descriptor);
  Transfer done;
  while (done.count < count) {
    OVERLAPPED position = at(offset + done.count);
    DWORD got = 0;
    const auto piece = static_cast<DWORD>(std::min(count - done.count, kLargestPiece));
    if (!ReadFile(handle, buffer + done.count, piece, &got, &position)) {
      const DWORD error = GetLastError();
      if (error != ERROR_HANDLE_EOF) {
        done.error = static_cast<int>(error);
      }
      break;
    }
    if (got == 0) {
      break;
    }
    done.count += got;
  }
  return done;
}

Transfer writeAt(int descriptor, std::uint64_t offset, const char* bytes, std::size_t count) {
  if (!fitsOffsets(offset, count)) {
    return {0, ERROR_FILE_TOO_LARGE};
  }
  const HANDLE handle = handleOf(descriptor);
  Transfer done;
  while (done.count < count) {
    OVERLAPPED position = at(offset + done.count);
    DWORD put = 0;
    const auto piece = static_cast<DWORD>(std::min(count - done.count, kLargestPiece));
    if (!WriteFile(handle, bytes + done.count, piece, &put, &position)) {
      done.error = lastError();
      break;
    }
    if (put == 0) {
      break;
    }
    done.count += put;
  }
  return done;
}

void closeFile(int descriptor) { closeDescriptor(descriptor); }

int flushFile(int descriptor) {
  const HANDLE handle = handleOf(descriptor);
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(handle, &info) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    // A directory's entries: the move that changed them wrote through to the disk already
    // (renameFile), and a directory takes no flush of its own.
    return 0;
  }
  return FlushFileBuffers(handle) ? 0 : lastError();
}

namespace {

// The whole file and any length it may grow to.
constexpr DWORD kWholeLow = MAXDWORD;
constexpr DWORD kWholeHigh = MAXDWORD;

}  // namespace

int tryLockFile(int descriptor, LockKind kind) {
  const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY |
                      (kind == LockKind::exclusive ? LOCKFILE_EXCLUSIVE_LOCK : DWORD{0});
  OVERLAPPED from = at(0);
  return LockFileEx(handleOf(descriptor), flags, 0, kWholeLow, kWholeHigh, &from) ? 0 : lastError();
}

void unlockFile(int descriptor) {
  OVERLAPPED from = at(0);
  UnlockFileEx(handleOf(descriptor), 0, kWholeLow, kWholeHigh, &from);
}

std::string directoryOf(const std::string& name) {
  // A drive's letter and colon stay in front of whatever directory follows.
  const bool hasDrive = name.size() >= 2 && name[1] == ':' &&
                        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  const std::string drive = hasDrive ? name.substr(0, 2) : "";
  const std::string rest = name.substr(drive.size());
  std::size_t end = rest.size();
  while (end > 1 && isSeparator(rest[end - 1])) {
    --end;
  }
  std::size_t slash = std::string::npos;
  for (std::size_t i = end; i > 0; --i) {
    if (isSeparator(rest[i - 1])) {
      slash = i - 1;
      break;
    }
  }
  if (slash == std::string::npos) {
    return drive + ".";
  }
  return drive + (slash == 0 ? rest.substr(0, 1) : rest.substr(0, slash));
}

std::string lastNameOf(const std::string& name) {
  std::size_t end = name.size();
  while (end > 1 && isSeparator(name[end - 1])) {
    --end;
  }
  std::size_t start = 0;
  for (std::size_t i = end; i > 0; --i) {
    if (isSeparator(name[i - 1]) || (i == 2 && name[1] == ':')) {
      start = i;
      break;
    }
  }
  return start >= end ? std::string() : name.substr(start, end - start);
}

OpenedFile openDirectoryOf(const std::string& name) {
  const SystemName wide = systemNameOf(directoryOf(name));
  if (wide.error != 0) {
    return {-1, wide.error};
  }
  const HANDLE handle = openForStatus(wide.wide);
  if (handle == INVALID_HANDLE_VALUE) {
    return {-1, lastError()};
  }
  const int descriptor = descriptorFor(handle);
  if (descriptor < 0) {
    return {-1, ERROR_TOO_MANY_OPEN_FILES};
  }
  return {descriptor, 0};
}

TemporaryFile createFileBeside(const std::string& name) {
  static std::atomic<unsigned> counter{0};
  const std::string directory = directoryOf(name);
  const bool endsInSeparator = !directory.empty() && isSeparator(directory.back());
  int error = ERROR_FILE_EXISTS;
  for (int attempt = 0; attempt < 100 && error == ERROR_FILE_EXISTS; ++attempt) {
    const unsigned long long seed =
        GetTickCount64() * 2654435761u ^ (GetCurrentProcessId() << 16) ^ counter++;
    std::string suffix;
    for (unsigned long long left = seed, i = 0; i < 6; ++i, left /= 36) {
      suffix += "0123456789abcdefghijklmnopqrstuvwxyz"[left % 36];
    }
    const std::string temporary = directory + (endsInSeparator ? "" : "\\") + ".qvedit-" + suffix;
    const SystemName wide = systemNameOf(temporary);
    if (wide.error != 0) {
      return {-1, "", wide.error};
    }
    const HANDLE handle = CreateFileW(wide.wide.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      const int descriptor = descriptorFor(handle);
      if (descriptor < 0) {
        DeleteFileW(wide.wide.c_str());
        return {-1, "", ERROR_TOO_MANY_OPEN_FILES};
      }
      return {descriptor, temporary, 0};
    }
    error = lastError();
  }
  return {-1, "", error};
}

int takeOwnerAndPermissions(int descriptor, const FileStatus& like) {
  // The owner and the access rights come from the directory, as for any new file there; what
  // is taken over are the replaced file's attributes a user sets (read-only cannot be among
  // them: such a file is never replaced).
  constexpr DWORD kKept = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  const DWORD attributes = like.permissions & kKept;
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
  return SetFileInformationByHandle(handleOf(descriptor), FileBasicInfo, &basic, sizeof basic)
             ? 0
             : lastError();
}

int renameFile(const std::string& from, const std::string& to) {
  const SystemName wideFrom = systemNameOf(from);
  if (wideFrom.error != 0) {
    return wideFrom.error;
  }
  const SystemName wideTo = systemNameOf(to);
  if (wideTo.error != 0) {
    return wideTo.error;
  }
  // Write-through: the move is on the disk when the call returns, the directory's flush's
  // part on a POSIX system.
  return MoveFileExW(wideFrom.wide.c_str(), wideTo.wide.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? 0
             : lastError();
}

void removeFile(const std::string& name) {
  const SystemName wide = systemNameOf(name);
  if (wide.error == 0) {
    DeleteFileW(wide.wide.c_str());
  }
}

}  // namespace qv::platform
