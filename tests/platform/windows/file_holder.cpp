// Another program that holds a file: qvedit_file_holder NAME ACCESS SHARE opens the file
// NAME (UTF-8) with ACCESS (r, w or rw) and lets others share it as SHARE says (any of the
// letters r, w and d: reading, writing, deleting and renaming; - for none), prints "held" and
// a line end once the file is open (or "refused" and the error), and keeps it open until its
// standard input ends.
#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace {

std::wstring wideOf(const char* utf8) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide.data(), length);
  wide.resize(wide.size() - 1);
  return wide;
}

DWORD accessOf(std::string_view letters) {
  DWORD access = 0;
  if (letters.find('r') != std::string_view::npos) {
    access |= GENERIC_READ;
  }
  if (letters.find('w') != std::string_view::npos) {
    access |= GENERIC_WRITE;
  }
  return access;
}

DWORD sharingOf(std::string_view letters) {
  DWORD share = 0;
  if (letters.find('r') != std::string_view::npos) {
    share |= FILE_SHARE_READ;
  }
  if (letters.find('w') != std::string_view::npos) {
    share |= FILE_SHARE_WRITE;
  }
  if (letters.find('d') != std::string_view::npos) {
    share |= FILE_SHARE_DELETE;
  }
  return share;
}

void say(const std::string& line) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written,
            nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: qvedit_file_holder NAME r|w|rw SHARE\n", stderr);
    return 2;
  }
  const HANDLE file = CreateFileW(wideOf(argv[1]).c_str(), accessOf(argv[2]), sharingOf(argv[3]),
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    say("refused " + std::to_string(GetLastError()) + "\n");
    return 1;
  }
  say("held\n");
  char next = 0;
  DWORD got = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &next, 1, &got, nullptr) && got == 1) {
  }
  CloseHandle(file);
  return 0;
}
