#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv::platform::windows {

// The UTF-16 form of a UTF-8 name as CreateFileW takes it: slashes as backslashes, and a name
// whose full path (a relative one joined with the current folder) is too long for the classic
// path limit made absolute with the \\?\ prefix, which lifts the limit. Nothing for bytes
// that are no UTF-8 (no name could hold them).
std::optional<std::wstring> wideNameOf(const std::string& name);

// Whether a part of the name (between separators) is longer than any file system of Windows
// takes (255 UTF-16 units); some say so only as a missing file.
bool hasOverlongPart(std::wstring_view wide);

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string utf8Of(std::wstring_view wide);

// Whether the name's last part is one of the devices every directory seems to hold: CON,
// PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, CONIN$, CONOUT$, in any case, with or without an
// extension or trailing blanks and dots; or the name is in the device namespace (\\.\).
bool isDeviceName(std::string_view name);

}  // namespace qv::platform::windows
