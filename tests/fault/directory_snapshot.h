#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace qv::test {

// Every entry under a directory: a file by its bytes, anything else by its kind. Two
// snapshots are equal when nothing was created, removed or changed.
inline std::map<std::string, std::string> snapshotOf(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(entry.path(), dir).string();
    if (entry.is_symlink()) {
      entries[name] = "<link to " + fs::read_symlink(entry.path()).string() + ">";
    } else if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      entries[name] = std::string(std::istreambuf_iterator<char>(in), {});
    } else if (entry.is_directory()) {
      entries[name] = "<directory>";
    } else {
      entries[name] = "<other>";
    }
  }
  return entries;
}

}  // namespace qv::test
