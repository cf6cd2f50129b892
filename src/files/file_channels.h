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

// The numbered file channels 1..255: item reading of text files front to back, and byte
// access at 1-based positions straight to the file, without a cache of its own. A file name is
// a text of PC characters; the file system is given it in UTF-8 (fileSystemNameOf).
class FileChannels {
 public:
  FileChannels();
  ~FileChannels();
  FileChannels(const FileChannels&) = delete;
  FileChannels& operator=(const FileChannels&) = delete;

  // Opens an existing file for item reading. 52 empty name or bad channel, 55 open channel,
  // 53 missing, 76 missing directory, 64 bad name, 67 too many, 70 held, 75 refused.
  [[nodiscard]] Failure openItemFile(const Text& name, int channel);
  // The next item as a text or as a number; 62 at the end of the file, 52 channel not open,
  // 54 byte channel; 6 for a number beyond the single-precision range.
  Outcome<Text> readTextItem(int channel);
  Outcome<Real> readNumberItem(int channel);

  // Opens for byte access: read and write, else write only, else read only; a missing file
  // is created empty with createMissing set, else fails with 53. Never truncates.
  [[nodiscard]] Failure openByteFile(const Text& name, int channel, bool createMissing);
  // count bytes from the 1-based position; bytes behind the end read as zero bytes.
  // 52 channel not open, 54 item channel, 6 position beyond 32 bits, 63 position below 1.
  Outcome<Text> readBytesAt(int channel, double position, std::size_t count);
  // Writes all bytes at the position; behind the end the file grows. 61 partial write,
  // 75 refused (70 held), 52/54/6/63 as for reading.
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
  // The channel open under the number for that use; 52 closed or bad number, 54 other use.
  Outcome<Channel*> channelFor(int channel, Use use) const;
  Failure openingProblem(const Text& name, int channel) const;
  Failure install(int channel, Use use, int descriptor);

  std::array<std::unique_ptr<Channel>, 256> channels_;
};

}  // namespace qv
