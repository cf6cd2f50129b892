#pragma once

#include <windows.h>

#include <cstdint>

namespace qv::platform::windows {

// The two calls by which an open tells a symbolic link: CreateFileW, and the information of
// the handle it gave. Wine cannot make a link, so a test may have a file taken as one here.
HANDLE createFile(const wchar_t* name, DWORD access, DWORD share, DWORD disposition, DWORD flags);
BOOL fileInformation(HANDLE handle, BY_HANDLE_FILE_INFORMATION* info);

// For tests: the file of this volume and index is taken as a symbolic link to itself. A handle
// createFile opens on it with FILE_FLAG_OPEN_REPARSE_POINT is then the link, and its
// information says FILE_ATTRIBUTE_REPARSE_POINT; one opened without the flag follows the link
// to the file. takeNoFileAsLink ends it.
void takeFileAsLink(DWORD volume, std::uint64_t index);
void takeNoFileAsLink();

}  // namespace qv::platform::windows
