/*
 * Checks the rules by which a UTF-8 file name is judged and turned into the UTF-16 name Windows
 * takes. Tables of names cover device names and directories, and single calls cover conversion and
 * part lengths. The deep-folder test changes the working directory, because the answer there
 * depends on where the process stands.
 */
#include "platform/windows/names.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/file_system.h"
#include "support/temp_dir.h"

namespace qv::platform::windows {
namespace {

// The last part of the path decides, in either letter case: an extension, a colon or trailing
// blanks don't hide a device, so "aux.nes.ono" is one, while "con\x.nes" merely passes through a
// folder. COM0 and COM10 show that one digit from 1 to 9 must follow.
TEST(WindowsNames, TheReservedDeviceNamesInEveryForm) {
  struct {
    const char* name;
    bool device;
  } kCases[] = {
      {"CON", true},           {"con", true},         {"Nul", true},
      {"prn.txt", true},       {"aux.nes.ono", true}, {"COM1", true},
      {"com9.dat", true},      {"LPT1", true},        {"lpt9", true},
      {"NUL ", true},          {"nul .txt", true},    {"nul:", true},
      {"dir\\con", true},      {"dir/CON.ono", true}, {"C:nul", true},
      {"conin$", true},        {"CONOUT$", true},     {"\\\\.\\PhysicalDrive0", true},
      {"//./COM3", true},      {"COM0", false},       {"COM10", false},
      {"LPT", false},          {"console", false},    {"nul1", false},
      {"connect.nes", false},  {"con\\x.nes", false}, {"level1.ono", false},
      {"quorvane.nes", false}, {"", false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.device, isDeviceName(c.name)) << '"' << c.name << '"';
  }
}

TEST(WindowsNames, Utf8BecomesUtf16WithBackslashes) {
  EXPECT_EQ(L"ch\u00E2teau\\\u2554.ono", wideNameOf("ch\xC3\xA2teau/\xE2\x95\x94.ono"));
  // Four UTF-8 bytes become a surrogate pair, two wchar_t units on Windows.
  EXPECT_EQ(L"\U0001F600", wideNameOf("\xF0\x9F\x98\x80"));
  // Bytes that are no UTF-8 name nothing.
  EXPECT_EQ(std::nullopt, wideNameOf("\xC3"));
  // 0x82 is a continuation byte without a lead byte; the 0xC3 above is a lead byte without its
  // continuation.
  EXPECT_EQ(std::nullopt, wideNameOf("a\x82.nes"));
  EXPECT_EQ("ch\xC3\xA2teau", utf8Of(L"ch\u00E2teau"));
}

TEST(WindowsNames, ALongNameBecomesAbsoluteBeyondTheClassicLimit) {
  const std::string longName = "C:/" + std::string(150, 'a') + "/" + std::string(150, 'b');
  const std::optional<std::wstring> wide = wideNameOf(longName);
  ASSERT_TRUE(wide.has_value());
  EXPECT_EQ(L"\\\\?\\C:\\" + std::wstring(150, L'a') + L"\\" + std::wstring(150, L'b'), *wide);
  // A short one stays as it is, relative or not.
  EXPECT_EQ(L"dir\\x.nes", wideNameOf("dir/x.nes"));
}

// The limit is the full path's: a short relative name in a deep folder gets the prefix too,
// the folder joined to it, as does a relative name that the folder takes past the limit.
TEST(WindowsNames, AShortRelativeNameInADeepFolderBecomesAbsolute) {
  test::TempDir dir;
  std::filesystem::path deep = dir.path();
  for (int i = 0; i < 3; ++i) {
    // Three parts of 90 plus separators exceed 260 wherever the temporary folder lies, yet each
    // stays below the 255 units a part may have.
    deep /= std::wstring(90, static_cast<wchar_t>(L'a' + i));
  }
  std::filesystem::create_directories(deep);
  {
    test::WorkingDirectory inside(dir.path());
    // 90 + 1 + 90 + 1 + 70 + 6 = 258 characters, so the name passes the limit by the folder in
    // front of it.
    const std::string relative =
        std::string(90, 'a') + "/" + std::string(90, 'b') + "/" + std::string(70, 'c') + "/x.nes";
    ASSERT_LT(relative.size(), 260u);
    EXPECT_EQ(L"\\\\?\\" + (dir.path() / test::pathOfUtf8(relative)).make_preferred().wstring(),
              wideNameOf(relative));
  }
  test::WorkingDirectory inside(deep);
  wchar_t current[1024] = {};
  GetCurrentDirectoryW(1024, current);
  if (std::wstring(current).size() < 260) {
    GTEST_SKIP() << "this system keeps the current folder below the classic limit";
  }
  EXPECT_EQ(L"\\\\?\\" + (deep / L"x.nes").wstring(), wideNameOf("x.nes"));
  EXPECT_EQ(L"\\\\?\\" + (deep / L"x.nes").wstring(), wideNameOf("./sub/../x.nes"));
}

TEST(WindowsNames, APartLongerThan255UnitsIsOverlong) {
  // 511 units in all pass, because each part is measured alone.
  EXPECT_FALSE(hasOverlongPart(std::wstring(255, L'x') + L"\\" + std::wstring(255, L'y')));
  EXPECT_TRUE(hasOverlongPart(L"dir\\" + std::wstring(256, L'x')));
}

// The directory a name lies in decides whether a missing file is a missing directory.
TEST(WindowsNames, TheDirectoryANameLiesIn) {
  // Separators inside the directory stay as written, a root keeps its backslash, "C:x.nes" lies in
  // the drive's current folder "C:.", and a trailing separator doesn't count as a part.
  struct {
    const char* name;
    const char* directory;
  } kCases[] = {
      {"x.nes", "."},        {"dir\\x.nes", "dir"},
      {"dir/x.nes", "dir"},  {"a\\b/x.nes", "a\\b"},
      {"\\x.nes", "\\"},     {"C:\\x.nes", "C:\\"},
      {"C:x.nes", "C:."},    {"C:\\dir\\x.nes", "C:\\dir"},
      {"dir\\sub\\", "dir"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.directory, directoryOf(c.name)) << c.name;
  }
}

}  // namespace
}  // namespace qv::platform::windows
