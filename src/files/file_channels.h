#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "base/failure.h"
#include "base/numbers.h"
#include "base/texts.h"

namespace qv {

// Identifies a file on its device, so that two names of one file can be told apart.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// What openByteFile does with a missing file: create it empty, or fail.
inline constexpr bool kCreatesMissing = true;
inline constexpr bool kMustExist = false;

// The numbered file channels 1..255: item reading of text files front to back, and byte
// access at 1-based positions straight to the file, without a cache of its own.
class FileChannels {
 public:
  FileChannels();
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

  // Opens for byte access: read and write, else write only, else read only; a missing file
  // is created empty with createMissing set, else fails with fileNotFound. Never truncates.
  [[nodiscard]] Failure openByteFile(const Text& name, int channel, bool createMissing);
  // count bytes from the 1-based position; bytes behind the end read as zero bytes.
  // badFileNameOrNumber for a channel not open, badFileMode for an item channel, overflow for
  // a position beyond 32 bits, badRecordNumber for one below 1.
  Outcome<Text> readBytesAt(int channel, double position, std::size_t count);
  // Writes all bytes at the position; behind the end the file grows. diskFull for a partial
  // write, pathFileAccessError refused (permissionDenied held), the others as for reading.
  [[nodiscard]] Failure writeBytesAt(int channel, double position, const Text& bytes);
  // The identity of the file open on a channel, if any.
  std::optional<FileIdentity> identityOf(int channel) const;
  // Closes every open channel; with none open it does nothing.
  void closeAllFiles();

 private:
  struct Channel;
  enum class Use { items, bytes };

  // The channel open under the number, or null for a closed channel or a bad number.
  Channel* channelAt(int channel) const;
  // The channel open under the number for that use; badFileNameOrNumber closed or bad
  // number, badFileMode other use.
  Outcome<Channel*> channelFor(int channel, Use use) const;
  Failure openingProblem(const Text& name, int channel) const;
  Failure install(int channel, Use use, int descriptor);

  std::array<std::unique_ptr<Channel>, 256> channels_;
};

}  // namespace qv
