// The Windows programs as their files hold them: qvedit.exe runs alone, copied anywhere (the
// only DLLs it imports are Windows' own), and both programs carry their manifest and their
// version information.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "wine/pe_image.h"

namespace qv {
namespace {

using test::PeImage;

TEST(WindowsProgram, ImportsWindowsOwnDllsAlone) {
  const PeImage image(QVEDIT_WINDOWS_PROGRAM);
  // No C++ runtime, no libgcc, no winpthread, no winmm (loaded at the first tone).
  EXPECT_EQ((std::set<std::string>{"kernel32.dll", "msvcrt.dll"}), image.importedDlls());
}

// The text as the version information holds its strings: UTF-16, little-endian.
std::string utf16Of(const std::string& ascii) {
  std::string wide;
  for (const char c : ascii) {
    wide += c;
    wide += '\0';
  }
  return wide;
}

TEST(WindowsProgram, BothProgramsCarryTheirManifestAndVersion) {
  for (const std::string program : {"qvedit", "qvedit-demo"}) {
    const PeImage image(QVEDIT_WINDOWS_BUILD_DIR "/" + program + ".exe");
    const std::optional<std::string> manifest = image.resource(24);
    ASSERT_TRUE(manifest.has_value()) << program << " has no manifest";
    for (const char* part :
         {"<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true"
          "</longPathAware>",
          "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",  // Windows 10, 11
          "level=\"asInvoker\""}) {
      EXPECT_NE(std::string::npos, manifest->find(part)) << program << ": " << part;
    }
    const std::optional<std::string> version = image.resource(16);
    ASSERT_TRUE(version.has_value()) << program << " has no version information";
    const std::string pairs[][2] = {
        {"ProductName", "qvedit"},           {"ProductVersion", QVEDIT_VERSION},
        {"FileVersion", QVEDIT_VERSION},     {"OriginalFilename", program + ".exe"},
        {"FileDescription", program + ": "}, {"LegalCopyright", "Copyright (c) "},
    };
    EXPECT_NE(std::string::npos, version->find(utf16Of("MIT License (LICENSE.txt)"))) << program;
    for (const auto& [name, value] : pairs) {
      const std::size_t at = version->find(utf16Of(name));
      ASSERT_NE(std::string::npos, at) << program << ": " << name;
      // The value follows its name, behind the name's terminator and the padding.
      const std::size_t valueAt = version->find(utf16Of(value), at);
      EXPECT_NE(std::string::npos, valueAt) << program << ": " << name;
      EXPECT_LT(valueAt, at + 2 * name.size() + 8 + 2 * value.size()) << program << ": " << name;
    }
  }
}

}  // namespace
}  // namespace qv
