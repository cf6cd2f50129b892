#include "support/temp_dir.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace qv::test {

namespace {

constexpr uid_t kNobody = 65534;

// Whether the user nobody may pass through every directory down to path.
bool nobodyCanReach(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path at = std::filesystem::canonical(path, error);
  if (error) {
    return false;
  }
  for (;; at = at.parent_path()) {
    struct stat status {};
    if (stat(at.c_str(), &status) != 0) {
      return false;
    }
    const bool searchable = (status.st_mode & S_IXOTH) != 0 ||
                            (status.st_uid == kNobody && (status.st_mode & S_IXUSR) != 0) ||
                            (status.st_gid == kNobody && (status.st_mode & S_IXGRP) != 0);
    if (!searchable) {
      return false;
    }
    if (at == at.root_path()) {
      return true;
    }
  }
}

// Where the test directories go: the system's temporary directory, unless the tests run as
// root and it is private (a build daemon's TMPDIR of mode 0700): the parts of a test that run
// as nobody must reach their files, so then a directory of the build tree takes its place.
std::filesystem::path scratchRoot() {
  static const std::filesystem::path root = [] {
    const std::filesystem::path temporary = std::filesystem::temp_directory_path();
    if (geteuid() != 0 || nobodyCanReach(temporary)) {
      return temporary;
    }
    const std::filesystem::path inBuildTree = QVEDIT_TEST_SCRATCH_DIR;
    mkdir(inBuildTree.c_str(), 0755);
    // The directories a test makes are its own (mkdtemp: 0700) until it opens them.
    return nobodyCanReach(inBuildTree) ? inBuildTree : temporary;
  }();
  return root;
}

}  // namespace

TempDir::TempDir() {
  std::string pattern = (scratchRoot() / "qvedit-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Give back any permission a test took away, so that the tree can be removed.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool TempDir::exists(const std::string& name) const {
  return std::filesystem::exists(path_ / name);
}

WorkingDirectory::WorkingDirectory(const std::filesystem::path& dir)
    : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(dir);
}

WorkingDirectory::~WorkingDirectory() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

}  // namespace qv::test
