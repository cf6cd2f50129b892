// qvedit.exe runs alone, copied anywhere: the only DLLs it imports are Windows' own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace qv {
namespace {

// Works from the highest byte down: 2C 01 read at width 2 gives 1, then 1 << 8 | 0x2C = 300. The
// cast stops bytes above 0x7F from being sign-extended, and at() throws past the end of the image.
std::uint32_t le(const std::string& bytes, std::size_t at, int width) {
  std::uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) {
    value = value << 8 | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(i)));
  }
  return value;
}

// The names of the DLLs in a 64-bit program's import table, lower case.
std::set<std::string> importedDlls(const std::string& image) {
  const std::size_t pe = le(image, 0x3C, 4);
  EXPECT_EQ("PE", image.substr(pe, 2));
  // The file header's fields are counted from the 4-byte signature; the optional header follows
  // both, at 4 + 20.
  const std::size_t sections = le(image, pe + 6, 2);
  const std::size_t optionalSize = le(image, pe + 20, 2);
  const std::size_t optional = pe + 24;
  EXPECT_EQ(0x20Bu, le(image, optional, 2)) << "not a PE32+ program";
  const std::uint32_t importRva = le(image, optional + 112 + 8, 4);  // data directory 1
  const std::size_t sectionTable = optional + optionalSize;
  // Turns an address in the loaded program into a place in the file. The larger of the section's
  // virtual and raw sizes is its extent, as either may be the greater.
  const auto offsetOf = [&](std::uint32_t rva) -> std::size_t {
    for (std::size_t i = 0; i < sections; ++i) {
      const std::size_t header = sectionTable + 40 * i;
      const std::uint32_t start = le(image, header + 12, 4);
      const std::uint32_t size = std::max(le(image, header + 8, 4), le(image, header + 16, 4));
      if (rva >= start && rva < start + size) {
        return rva - start + le(image, header + 20, 4);
      }
    }
    ADD_FAILURE() << "an address outside every section";
    return 0;
  };
  std::set<std::string> names;
  // Import entries are 20 bytes long, and one without a name ends the table.
  for (std::size_t entry = offsetOf(importRva);; entry += 20) {
    const std::uint32_t nameRva = le(image, entry + 12, 4);
    if (nameRva == 0) {
      break;
    }
    std::string name = image.substr(offsetOf(nameRva), 64);
    // Cuts at the terminator, which must lie within the 64 bytes taken, or resize throws.
    name.resize(name.find('\0'));
    std::transform(name.begin(), name.end(), name.begin(), [](char c) {
      return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
    names.insert(name);
  }
  return names;
}

TEST(WindowsProgram, ImportsWindowsOwnDllsAlone) {
  std::ifstream in(QVEDIT_WINDOWS_PROGRAM, std::ios::binary);
  ASSERT_TRUE(in) << QVEDIT_WINDOWS_PROGRAM;
  const std::string image{std::istreambuf_iterator<char>(in), {}};
  // No C++ runtime, no libgcc, no winpthread, no winmm (loaded at the first tone).
  EXPECT_EQ((std::set<std::string>{"kernel32.dll", "msvcrt.dll"}), importedDlls(image));
}

}  // namespace
}  // namespace qv
