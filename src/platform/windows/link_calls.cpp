/*
 * Passes opens and handle queries on to Windows, and can make one ordinary file look like a
 * symbolic link. takeFileAsLink stores the file's volume and index; createFile then remembers the
 * handles it opens on that file with the reparse-point flag, and fileInformation adds the link
 * attribute for them. They share one record under a mutex.
 */
#include "platform/windows/link_calls.h"

#include <mutex>
#include <set>

namespace qv::platform::windows {
namespace {

struct TakenAsLink {
  std::mutex guard;
  bool any = false;
  DWORD volume = 0;
  std::uint64_t index = 0;
  std::set<HANDLE> links;
};

TakenAsLink& takenAsLink() {
  static TakenAsLink taken;
  return taken;
}

std::uint64_t indexOf(const BY_HANDLE_FILE_INFORMATION& info) {
  // High 1 and low 2 give 0x100000002, the form statusOfHandle uses for an inode.
  return (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

}  // namespace

HANDLE createFile(const wchar_t* name, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
  const HANDLE handle = CreateFileW(name, access, share, nullptr, disposition, flags, nullptr);
  TakenAsLink& taken = takenAsLink();
  const std::lock_guard<std::mutex> lock(taken.guard);
  if (taken.any && handle != INVALID_HANDLE_VALUE && (flags & FILE_FLAG_OPEN_REPARSE_POINT) != 0) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(handle, &info) && info.dwVolumeSerialNumber == taken.volume &&
        indexOf(info) == taken.index) {
      taken.links.insert(handle);
    }
  }
  return handle;
}

BOOL fileInformation(HANDLE handle, BY_HANDLE_FILE_INFORMATION* info) {
  const BOOL got = GetFileInformationByHandle(handle, info);
  TakenAsLink& taken = takenAsLink();
  const std::lock_guard<std::mutex> lock(taken.guard);
  // No look at any is needed: takeNoFileAsLink empties the set.
  if (got && taken.links.count(handle) != 0) {
    info->dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
  }
  return got;
}

void takeFileAsLink(DWORD volume, std::uint64_t index) {
  TakenAsLink& taken = takenAsLink();
  const std::lock_guard<std::mutex> lock(taken.guard);
  taken.any = true;
  taken.volume = volume;
  taken.index = index;
  // Handles remembered for an earlier file must not pass as links to this one.
  taken.links.clear();
}

void takeNoFileAsLink() {
  TakenAsLink& taken = takenAsLink();
  const std::lock_guard<std::mutex> lock(taken.guard);
  taken.any = false;
  taken.links.clear();
}

}  // namespace qv::platform::windows
