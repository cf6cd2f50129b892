#pragma once

#include <map>
#include <string>

#include "platform/file_system.h"

namespace qv {

// The last call of the file layer that named a file: the file's name as the file system spells
// it, and the system's error number of that call (0 when it went well).
struct FileCallSeen {
  std::string name;
  int error = 0;
};

// A file system that passes every call to another and keeps the last call that named a file,
// by its name or by a descriptor it opened: so that a failure reported above can say which
// file the failing step worked on and what the system said, without the layer in between
// carrying either. A temporary file made beside a name is known by that name, and a directory
// opened for a name by the directory. A write refused because the file could only be opened
// for reading gives the reason the open for writing was refused.
class FileWitness : public platform::FileSystem {
 public:
  explicit FileWitness(platform::FileSystem& inner = platform::systemFileSystem());

  // The last call seen since the last take, which forgets it; none when no call named a file.
  [[nodiscard]] bool take(FileCallSeen& seen);

  platform::OpenedFile open(const std::string& name, platform::FileAccess access,
                            platform::MissingFile missing, platform::SymbolicLinks links) override;
  platform::FileStatus status(int descriptor) override;
  platform::FileStatus statusByName(const std::string& name) override;
  platform::Transfer read(int descriptor, std::uint64_t offset, char* buffer,
                          std::size_t count) override;
  platform::Transfer write(int descriptor, std::uint64_t offset, const char* bytes,
                           std::size_t count) override;
  void close(int descriptor) override;
  int flush(int descriptor) override;
  int flushDirectory(int descriptor) override;
  int lock(int descriptor, platform::LockKind kind, int waitMs) override;
  void unlock(int descriptor) override;
  platform::OpenedFile openDirectory(const std::string& name) override;
  platform::TemporaryFile createBeside(const std::string& name) override;
  int takeOwnerAndPermissionsOf(int descriptor, const platform::FileStatus& like) override;
  int rename(const std::string& from, const std::string& to) override;
  void remove(const std::string& name) override;

 private:
  void seeName(const std::string& name, int error);
  void seeDescriptor(int descriptor, int error);

  platform::FileSystem& inner_;
  std::map<int, std::string> names_;
  // Why a file opened for reading only was refused the access to write: the reason its
  // writes fail, where the system would only say that the descriptor takes none.
  std::map<int, int> writeRefusals_;
  FileCallSeen last_;
  bool seen_ = false;
};

}  // namespace qv
