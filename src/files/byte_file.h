#pragma once

#include <cstddef>
#include <cstdint>

#include "base/failure.h"
#include "base/texts.h"
#include "files/open_file.h"
#include "files/open_files.h"
#include "platform/file_system.h"

namespace qv {

// What ByteFile::open does with a missing file: create it empty, or fail.
inline constexpr platform::MissingFile kCreatesMissing = platform::MissingFile::create;
inline constexpr platform::MissingFile kMustExist = platform::MissingFile::mustExist;

// A level file (a ROM image or a level dump) read and written at 1-based positions, straight
// to the file, without a cache of its own. Held by the procedure that uses it; closed when it
// goes out of scope. A read that no change of another run may come between holds a
// SharedRead, a change of the file a Change.
//
//   ByteFile rom(run.files);
//   trap(rom.open(name, kMustExist));
//   {
//     ByteFile::Change change(rom);         // the exclusive lock, run-ending signals held
//     trap(change.begun());
//     ... rom.writeAt(position, bytes) ...  // every write of the change
//     trap(change.flush());                 // on the disk before the change ends
//   }                                       // lock and signals given back
class ByteFile : public OpenFile {
 public:
  explicit ByteFile(OpenFiles& files) : OpenFile(files) {}
  ~ByteFile() override { close(); }

  // Opens for reading and writing, else for reading only; a missing file is created empty
  // with kCreatesMissing, else fails with fileNotFound. Never truncates. A file another
  // program holds but lets others read opens for reading only. Fails with
  // badFileNameOrNumber for an empty name, fileAlreadyOpen while this one is open,
  // pathNotFound (a missing directory), badFileName, tooManyFiles, permissionDenied (held,
  // and not to be read); pathFileAccessError for a file that is not a regular file, that
  // could only be opened for writing, or that is refused.
  FileFailure open(const Text& name, platform::MissingFile missing);
  // count bytes from the 1-based position; bytes behind the end read as zero bytes.
  // badFileNameOrNumber while not open, overflow for a position beyond 32 bits,
  // badRecordNumber for one below 1.
  Outcome<Text> readAt(double position, std::size_t count) { return readBytesAt(position, count); }
  // The size of the file in bytes, now; badFileNameOrNumber while not open, the system's
  // failure of the status as for a read.
  Outcome<std::uint64_t> size();
  // Writes all bytes at the position, behind the end growing the file, and says how many the
  // file took: the bytes to put back when a change is undone. diskFull for a partial write or
  // a full disk, pathFileAccessError refused (permissionDenied held) and when the name the
  // file was opened by no longer leads to it (it was replaced or removed); the others as for
  // reading.
  // A file opened for reading only because another program holds it refuses every write as
  // held (permissionDenied).
  Written writeAt(double position, const Text& bytes);
  // Whether the file was opened for reading only (it may only be read, or another program
  // holds it): its writes are refused and leave it as it was.
  bool refusesWrites() const { return readOnly_; }

  // The shared lock on the file for as long as it lives, so that no change of another run
  // comes between the bytes of one read. A change in progress is waited for as a Change
  // waits, then permissionDenied; a file system without locks reads unlocked.
  class SharedRead {
   public:
    explicit SharedRead(ByteFile& file)
        : file_(file), begun_(file.lock(platform::LockKind::shared)) {}
    ~SharedRead() { file_.unlock(); }
    SharedRead(const SharedRead&) = delete;
    SharedRead& operator=(const SharedRead&) = delete;

    // Why the read may not go ahead (another run kept the lock, the file is not open); none
    // when it may.
    FileFailure begun() const { return begun_; }

   private:
    ByteFile& file_;
    FileFailure begun_;
  };

  // One change of several writes, made as one, for as long as it lives: the file's exclusive
  // lock (another program holding it is waited for about a second, then permissionDenied)
  // and the held run-ending signals, given back when it ends, after which a signal that came
  // in the meantime acts. A run that ends without unwinding gives them back as it closes the
  // files.
  class Change {
   public:
    explicit Change(ByteFile& file) : file_(file), begun_(file.beginChange()) {}
    ~Change() { file_.endChange(); }
    Change(const Change&) = delete;
    Change& operator=(const Change&) = delete;

    // Why the change may not go ahead (another run kept the lock, the file is not open); none
    // when it may.
    FileFailure begun() const { return begun_; }
    // Puts what was written on the disk; the failure as for a write. A file opened for
    // reading only has nothing to put.
    FileFailure flush() { return file_.flush(); }

   private:
    ByteFile& file_;
    FileFailure begun_;
  };

 private:
  FileFailure lock(platform::LockKind kind);
  void unlock();
  FileFailure beginChange();
  void endChange();
  FileFailure flush();
  void afterClosing() override;

  bool readOnly_ = false;
  // Opened for reading only because another program holds the file.
  bool heldElsewhere_ = false;
  bool locked_ = false;
  bool holdsSignals_ = false;
};

}  // namespace qv
