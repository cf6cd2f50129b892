#pragma once

#include <vector>

#include "platform/file_system.h"

namespace qv {

class OpenFile;

// The files a run has open, on one file system (the system's, or a test's that fails a chosen
// call). Each file (an ItemFile, a ByteFile or a ReplacementFile) is held by the procedure
// that uses it and closes itself when it goes out of scope; it is listed here from its open
// to its close, so that an end of the run that does not unwind (endRun, an output that cannot
// be written) can still close every file, give back its locks and held signals, and remove a
// new dump that was not put in place.
class OpenFiles {
 public:
  explicit OpenFiles(platform::FileSystem& fileSystem = platform::systemFileSystem())
      : fileSystem_(fileSystem) {}
  // Closes what is still open.
  ~OpenFiles() { closeAll(); }
  OpenFiles(const OpenFiles&) = delete;
  OpenFiles& operator=(const OpenFiles&) = delete;

  platform::FileSystem& fileSystem() const { return fileSystem_; }

  // Closes every open file, the last opened first; with none open it does nothing. Each file
  // stays usable as a closed one, and its holder may open it again.
  void closeAll();
  // How many files are open.
  std::size_t count() const { return open_.size(); }

  // Called by a file as it opens and as it closes, and by nothing else.
  void add(OpenFile& file) { open_.push_back(&file); }
  void drop(const OpenFile& file);

 private:
  platform::FileSystem& fileSystem_;
  std::vector<OpenFile*> open_;
};

}  // namespace qv
