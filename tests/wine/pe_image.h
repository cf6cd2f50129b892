#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>

namespace qv::test {

// A 64-bit Windows program's file, read as the system's loader reads it: its imports and its
// resources.
class PeImage {
 public:
  explicit PeImage(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    bytes_.assign(std::istreambuf_iterator<char>(in), {});
    if (bytes_.size() < 0x40) {
      ADD_FAILURE() << path << " is no program";
      return;
    }
    pe_ = le(0x3C, 4);
    EXPECT_EQ("PE", bytes_.substr(pe_, 2));
    EXPECT_EQ(0x20Bu, le(pe_ + 24, 2)) << "not a PE32+ program";
  }

  // The names of the DLLs in the import table, lower case.
  std::set<std::string> importedDlls() const {
    std::set<std::string> names;
    for (std::size_t entry = offsetOf(directory(1));; entry += 20) {
      const std::uint32_t nameRva = le(entry + 12, 4);
      if (nameRva == 0) {
        break;
      }
      std::string name = bytes_.substr(offsetOf(nameRva), 64);
      name.resize(name.find('\0'));
      std::transform(name.begin(), name.end(), name.begin(), [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      });
      names.insert(name);
    }
    return names;
  }

  // The bytes of the first resource of a numbered type (24 the manifest, 16 the version
  // information), in its first name and language; nothing when the program has none.
  std::optional<std::string> resource(std::uint32_t type) const {
    const std::uint32_t root = directory(2);
    if (root == 0) {
      return std::nullopt;
    }
    const std::size_t base = offsetOf(root);
    // Type, then name, then language: each level a directory whose entries point further.
    std::optional<std::uint32_t> entry = entryOf(base, type);
    for (int level = 0; entry && level < 2; ++level) {
      if ((*entry & 0x80000000u) == 0) {
        return std::nullopt;
      }
      entry = entryOf(base + (*entry & 0x7FFFFFFFu), std::nullopt);
    }
    if (!entry || (*entry & 0x80000000u) != 0) {
      return std::nullopt;
    }
    const std::size_t data = base + *entry;
    return bytes_.substr(offsetOf(le(data, 4)), le(data + 4, 4));
  }

 private:
  std::uint32_t le(std::size_t at, int width) const {
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) {
      value = value << 8 | static_cast<unsigned char>(bytes_.at(at + static_cast<std::size_t>(i)));
    }
    return value;
  }

  // The address of a data directory of the optional header (1 imports, 2 resources).
  std::uint32_t directory(int index) const {
    return le(pe_ + 24 + 112 + 8 * static_cast<std::size_t>(index), 4);
  }

  std::size_t offsetOf(std::uint32_t rva) const {
    const std::size_t sections = le(pe_ + 6, 2);
    const std::size_t table = pe_ + 24 + le(pe_ + 20, 2);
    for (std::size_t i = 0; i < sections; ++i) {
      const std::size_t header = table + 40 * i;
      const std::uint32_t start = le(header + 12, 4);
      const std::uint32_t size = std::max(le(header + 8, 4), le(header + 16, 4));
      if (rva >= start && rva < start + size) {
        return rva - start + le(header + 20, 4);
      }
    }
    ADD_FAILURE() << "an address outside every section";
    return 0;
  }

  // The target of the resource directory's entry of that id, or of its first entry.
  std::optional<std::uint32_t> entryOf(std::size_t at, std::optional<std::uint32_t> id) const {
    const std::size_t count = le(at + 12, 2) + le(at + 14, 2);
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t entry = at + 16 + 8 * i;
      if (!id || le(entry, 4) == *id) {
        return le(entry + 4, 4);
      }
    }
    return std::nullopt;
  }

  std::string bytes_;
  std::size_t pe_ = 0;
};

}  // namespace qv::test
