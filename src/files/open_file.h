#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "base/failure.h"
#include "base/texts.h"
#include "files/open_files.h"
#include "files/system_errors.h"
#include "platform/file_system.h"

namespace qv {

// Identifies a file on its device, so that two names of one file can be told apart.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// What a write at a position moved: the bytes the file took before it stopped, and why it
// stopped early (none when it took them all).
struct Written {
  FileFailure failure;
  std::size_t count = 0;
};

// What every kind of open file shares: one regular file (after following links) open on a
// descriptor of the file system, listed with the run's open files while it is open, and
// closed when its holder goes out of scope or the run's files are closed. A file name is a
// text of PC characters; the file system is given it in UTF-8 (fileSystemNameOf). The kinds
// of file (item_file.h, byte_file.h, replacement_file.h) say what they do with it.
class OpenFile {
 public:
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  bool isOpen() const { return descriptor_ >= 0; }
  // The identity of the file, while it is open.
  std::optional<FileIdentity> identity() const;
  // Closes the file and gives back what it holds beyond it (a lock, held signals, a file not
  // yet in place); closing a closed file does nothing. Never fails.
  void close();
  // The last failure of a call on this file, with the system's error that caused it.
  const FileFailure& lastFailure() const { return lastFailure_; }

 protected:
  explicit OpenFile(OpenFiles& files) : files_(files) {}
  // Every kind closes itself in its own destructor, where what it holds is still its own.
  virtual ~OpenFile();

  platform::FileSystem& fileSystem() const { return files_.fileSystem(); }
  int descriptor() const { return descriptor_; }

  // Why a file of the name may not be opened here: badFileNameOrNumber for an empty name,
  // fileAlreadyOpen while this file is open, badFileName for a name with a zero byte (a
  // C-string call would cut it there and open a different file); none when it may.
  FileFailure openingProblem(const Text& name);
  // Takes the opened descriptor over when it holds a regular file: listed with the open
  // files from now on. Anything else (a directory would fail every read, a FIFO could hold a
  // read forever, a device such as /dev/zero is one endless item and /dev/full takes writes
  // that never read back) is closed again: pathFileAccessError.
  FileFailure adopt(int descriptor, const std::string& systemName);
  // The same for a descriptor already known to hold a regular file of that status.
  void adoptChecked(int descriptor, const std::string& systemName,
                    const platform::FileStatus& status);
  // The size the file had when it was opened.
  std::uint64_t sizeWhenOpened() const { return sizeWhenOpened_; }
  // The identity identity() gives from here on, when the file stands for another one.
  void standFor(const FileIdentity& identity) { identity_ = identity; }
  // Whether the file was opened by the name it should be written under is still under it.
  bool stillNamed() const;

  // count bytes from the 1-based position; bytes behind the end read as zero bytes.
  // badFileNameOrNumber while not open, overflow for a position beyond 32 bits,
  // badRecordNumber for one below 1.
  Outcome<Text> readBytesAt(double position, std::size_t count);
  // Writes all bytes at the position; behind the end the file grows. diskFull for a partial
  // write or a full disk, pathFileAccessError refused (permissionDenied held), and
  // pathFileAccessError when the name the file was opened by no longer leads to it (it was
  // replaced or removed); the others as for reading.
  Written writeBytesAt(double position, const Text& bytes);

  // Keeps a failure as the file's last one and gives it back.
  FileFailure failed(FileFailure failure);
  template <class T>
  Outcome<T> failedWith(FileFailure failure) {
    return Outcome<T>::failed(failed(failure).failure);
  }

  // What a kind gives back when it is closed, once its descriptor is closed (which gives up
  // a lock on it too): so that a signal held back meanwhile finds the file closed and a file
  // not put in place removed.
  virtual void afterClosing() {}

 private:
  OpenFiles& files_;
  int descriptor_ = -1;
  // The name the file was opened by, as the file system spells it; a write checks that it
  // still leads to the file.
  std::string name_;
  // The file as identity() tells it; the file the descriptor holds.
  FileIdentity identity_;
  FileIdentity onDisk_;
  std::uint64_t sizeWhenOpened_ = 0;
  FileFailure lastFailure_;
};

}  // namespace qv
