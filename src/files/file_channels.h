#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "base/failure.h"
#include "base/numbers.h"
#include "base/texts.h"
#include "platform/file_system.h"

namespace qv {

// Identifies a file on its device, so that two names of one file can be told apart.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// What openByteFile does with a missing file: create it empty, or fail.
inline constexpr platform::MissingFile kCreatesMissing = platform::MissingFile::create;
inline constexpr platform::MissingFile kMustExist = platform::MissingFile::mustExist;

// What a write at a position moved: the bytes the file took before it stopped, and why it
// stopped early (none when it took them all).
struct Written {
  Failure failure = Failure::none;
  std::size_t count = 0;
};

// The numbered file channels 1..255: item reading of text files front to back, and byte
// access at 1-based positions straight to the file, without a cache of its own. Every file a
// channel holds is a regular file (after following links). A file name is a text of PC
// characters; the file system is given it in UTF-8 (fileSystemNameOf).
class FileChannels {
 public:
  // On the system's file system, or on another (a test's, that fails a chosen call).
  explicit FileChannels(platform::FileSystem& fileSystem = platform::systemFileSystem());
  ~FileChannels();
  FileChannels(const FileChannels&) = delete;
  FileChannels& operator=(const FileChannels&) = delete;

  // Opens an existing file for item reading. Fails with badFileNameOrNumber for an empty
  // name or a bad channel, fileAlreadyOpen for an open channel, fileNotFound, pathNotFound
  // (a missing directory), badFileName, tooManyFiles, permissionDenied (held) and
  // pathFileAccessError (refused).
  [[nodiscard]] Failure openItemFile(const Text& name, int channel);
  // The next item as a text or as a number; inputPastEndOfFile at the end of the file,
  // badFileNameOrNumber for a channel not open, badFileMode for a byte channel; overflow for
  // a number beyond the single-precision range.
  Outcome<Text> readTextItem(int channel);
  Outcome<Real> readNumberItem(int channel);

  // Opens for byte access: read and write, else read only; a missing file is created empty
  // with createMissing set, else fails with fileNotFound. Never truncates. A file that is not a
  // regular file, or that could only be opened for writing, fails with pathFileAccessError.
  [[nodiscard]] Failure openByteFile(const Text& name, int channel, platform::MissingFile missing);
  // Opens a byte channel on a new, empty file that is to take the name's place as a whole: a
  // file of its own in the same directory, put there by putInPlace and removed when the
  // channel is closed before. The name is never opened through a symbolic link
  // (pathFileAccessError); a file it names must be a regular file that may be written (else
  // pathFileAccessError, as its writes would fail)
  // and lends the new file its permission bits and, where the system allows, its owner.
  // Run-ending signals are held from here until the channel is closed. Codes as openByteFile.
  [[nodiscard]] Failure openReplacement(const Text& name, int channel);
  // Flushes the new file to the disk, opens its directory, renames the file over its name and
  // flushes the directory. Everything that can fail comes before the rename, which leaves the
  // file the name held until then in place; only a failed flush of the directory comes after
  // it, and then the new file has the name already. Writes and flushes fail as for
  // writeBytesAt, a directory that cannot be opened as openByteFile; badFileNameOrNumber for a
  // closed channel, badFileMode for one that holds no replacement.
  [[nodiscard]] Failure putInPlace(int channel);
  // count bytes from the 1-based position; bytes behind the end read as zero bytes.
  // badFileNameOrNumber for a channel not open, badFileMode for an item channel, overflow for
  // a position beyond 32 bits, badRecordNumber for one below 1.
  Outcome<Text> readBytesAt(int channel, double position, std::size_t count);
  // Writes all bytes at the position; behind the end the file grows. diskFull for a partial
  // write or a full disk, pathFileAccessError refused (permissionDenied held), and
  // pathFileAccessError when the name the file was opened by no longer leads to it (it was
  // replaced or removed); the others as for reading.
  [[nodiscard]] Failure writeBytesAt(int channel, double position, const Text& bytes);
  // The same, with the count of bytes the file took before a failure: the bytes to put back
  // when a change is undone.
  [[nodiscard]] Written writeCountedAt(int channel, double position, const Text& bytes);
  // Whether the file on the channel was opened for reading only: its writes are refused and
  // leave it as it was.
  bool refusesWrites(int channel) const;

  // Puts what was written to the file on a channel on the disk: the failure as for a write; a
  // file opened for reading only has nothing to put. A change's writes are put there before
  // it ends (ChangeGuard::flush).
  [[nodiscard]] Failure flushChanges(int channel);
  // Whether the two names may lead to one file, under one spelling or under two that differ
  // only in case (files/same_file.h).
  bool mayNameOneFile(const Text& first, const Text& second) const;
  // The identity of the file open on a channel, if any.
  std::optional<FileIdentity> identityOf(int channel) const;
  // Closes every open channel; with none open it does nothing. Reserved numbers stay reserved.
  void closeAllFiles();
  // A channel number that no file holds and nobody has reserved, now reserved for its caller;
  // 0 (no channel) when all are taken. releaseChannel closes the file on it, if any, and gives
  // the number back. HeldFile (held_file.h) pairs them.
  int reserveChannel();
  void releaseChannel(int channel);

 private:
  // The locks are taken and given up only by the guards, so that every lock taken is given up
  // on every way out.
  friend class ChannelGuard;
  friend class ChangeGuard;
  friend class ReadingGuard;

  // A change of several writes to the file on a channel, made as one: beginChange takes the
  // exclusive lock on the file (another program holding it is waited for about a second,
  // then permissionDenied) and holds the run-ending signals; endChange gives both up, and a
  // signal that came in the meantime acts then. endChange and closing the channel never fail.
  [[nodiscard]] Failure beginChange(int channel);
  void endChange(int channel);
  // Takes the shared lock on the file, so that no change of another run comes between the
  // bytes of one read: a change in progress is waited for as beginChange waits, then
  // permissionDenied. Given up by endChange or when the channel is closed.
  [[nodiscard]] Failure lockForReading(int channel);

  struct Channel;
  enum class Use { items, bytes };

  // The channel open under the number, or null for a closed channel or a bad number.
  Channel* channelAt(int channel) const;
  // The channel open under the number for that use; badFileNameOrNumber closed or bad
  // number, badFileMode other use.
  Outcome<Channel*> channelFor(int channel, Use use) const;
  Failure openingProblem(const Text& name, int channel) const;
  Failure install(int channel, Use use, int descriptor, const Text& name);

  // The shared and exclusive locks, waited for alike.
  Failure lock(int channel, platform::LockKind kind);

  platform::FileSystem& fileSystem_;
  std::array<std::unique_ptr<Channel>, 256> channels_;
  std::array<bool, 256> reserved_{};
};

}  // namespace qv
