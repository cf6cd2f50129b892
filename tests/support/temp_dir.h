#pragma once

#include <filesystem>
#include <string>

namespace qv::test {

// The path of a UTF-8 name, and the UTF-8 of a path (on Windows the plain string of a path is
// in the system's code page instead).
std::filesystem::path pathOfUtf8(const std::string& utf8);
std::string utf8Of(const std::filesystem::path& path);

// A fresh directory under the system's temporary directory (as root with a private one, under
// the build tree, where the user nobody can reach it), removed with all it holds when the
// object goes; the process's working directory is moved into it and back when asked.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Names are UTF-8, on every system; file() gives the whole name in UTF-8 too.
  std::string file(const std::string& name) const { return utf8Of(path_ / pathOfUtf8(name)); }
  // Writes bytes to a file in the directory, replacing it.
  void write(const std::string& name, const std::string& bytes) const;
  // The whole content of a file in the directory.
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

// Makes the directory the working directory for the life of the object.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::filesystem::path& dir);
  ~WorkingDirectory();

 private:
  std::filesystem::path previous_;
};

}  // namespace qv::test
