#include "platform/windows/names.h"

#include <windows.h>

#include <algorithm>
#include <cctype>

namespace qv::platform::windows {
namespace {

// Below MAX_PATH (260) with room for the 8.3 file name that CreateFileW appends to a
// directory's name when it checks the limit.
constexpr std::size_t kClassicLimit = MAX_PATH - 12;

// The cast matters: std::tolower is undefined for negative values, which bytes of a multi-byte
// UTF-8 character are where char is signed.
std::string lowerAscii(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });
  return lower;
}

bool isSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

std::optional<std::wstring> wideNameOf(const std::string& name) {
  if (name.empty()) {
    return std::wstring();
  }
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(),
                                         static_cast<int>(name.size()), nullptr, 0);
  if (length <= 0) {
    return std::nullopt;
  }
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), static_cast<int>(name.size()),
                      wide.data(), length);
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  if (wide.rfind(L"\\\\?\\", 0) == 0) {
    return wide;
  }
  // The limit holds for the full path, the current folder joined with a relative name: a short
  // name in a deep folder needs the prefix as much as a long one does.
  const DWORD fullLength = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (fullLength == 0) {
    return wide;
  }
  std::wstring full(fullLength, L'\0');
  const DWORD written = GetFullPathNameW(wide.c_str(), fullLength, full.data(), nullptr);
  if (written == 0 || written >= fullLength) {
    return wide;
  }
  full.resize(written);
  if (full.size() < kClassicLimit) {
    return wide;
  }
  if (full.rfind(L"\\\\", 0) == 0) {
    return L"\\\\?\\UNC\\" + full.substr(2);
  }
  return L"\\\\?\\" + full;
}

bool hasOverlongPart(std::wstring_view wide) {
  constexpr std::size_t kLongestPart = 255;
  std::size_t partLength = 0;
  for (const wchar_t c : wide) {
    partLength = c == L'\\' || c == L'/' ? 0 : partLength + 1;
    // A part of exactly 255 units passes; the 256th in a row ends the scan.
    if (partLength > kLongestPart) {
      return true;
    }
  }
  return false;
}

std::string utf8Of(std::wstring_view wide) {
  if (wide.empty()) {
    return {};
  }
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(), length,
                      nullptr, nullptr);
  return bytes;
}

bool isDeviceName(std::string_view name) {
  if (name.size() >= 4 && isSeparator(name[0]) && isSeparator(name[1]) && name[2] == '.' &&
      isSeparator(name[3])) {
    return true;
  }
  // "NUL:" names the device too.
  while (!name.empty() && name.back() == ':') {
    name.remove_suffix(1);
  }
  // A colon ends the scan as a separator does, so "C:nul" yields "nul". That is why trailing
  // colons had to go first: "NUL:" would leave an empty part.
  std::size_t start = name.size();
  while (start > 0 && !isSeparator(name[start - 1]) && name[start - 1] != ':') {
    --start;
  }
  std::string_view last = name.substr(start);
  // The device's name ends at the first dot (an extension does not make it a file), and the
  // system drops blanks before it.
  last = last.substr(0, last.find('.'));
  // "nul .txt" has become "nul " by now and ends as "nul".
  while (!last.empty() && last.back() == ' ') {
    last.remove_suffix(1);
  }
  const std::string lower = lowerAscii(last);
  if (lower == "con" || lower == "prn" || lower == "aux" || lower == "nul" || lower == "conin$" ||
      lower == "conout$") {
    return true;
  }
  // The size test comes first so that lower[3] exists; "com1" matches, "com0" and "com10" do not.
  return lower.size() == 4 && (lower.rfind("com", 0) == 0 || lower.rfind("lpt", 0) == 0) &&
         lower[3] >= '1' && lower[3] <= '9';
}

}  // namespace qv::platform::windows
