#pragma once

#include <filesystem>
#include <string>

namespace qv::test {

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
  std::string file(const std::string& name) const { return (path_ / name).string(); }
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
