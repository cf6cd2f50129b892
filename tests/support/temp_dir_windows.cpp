// Where the tests' directories are made on Windows: as mkdtemp does, a new name of random
// letters under the system's temporary directory, the user's alone.
#include <random>
#include <stdexcept>

#include "support/temp_dir.h"

namespace qv::test {

TempDir::TempDir() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    std::string name = "qvedit-test-";
    for (int i = 0; i < 6; ++i) {
      name += "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
    }
    std::error_code error;
    if (std::filesystem::create_directory(base / name, error)) {
      path_ = base / name;
    } else if (error) {
      throw std::runtime_error("cannot create a directory in " + base.string());
    }
  }
  if (path_.empty()) {
    throw std::runtime_error("no free directory name in " + base.string());
  }
}

}  // namespace qv::test
