#pragma once

#include "files/file_channels.h"

namespace qv {

// A channel of its own for one file, held by the procedure that opens the file on it: the
// file is closed and the number given back when the holder goes out of scope, on every way
// out. A run that ends without unwinding closes it with the others (closeAllFiles).
class HeldFile {
 public:
  explicit HeldFile(FileChannels& files) : files_(files), channel_(files.reserveChannel()) {}
  ~HeldFile() { close(); }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  // The channel to open the file on and to read and write it through; 0, which every file
  // operation refuses as a bad channel, when no channel was left.
  int channel() const { return channel_; }
  // Closes the file now, for a step that closes it before the holder's scope ends (a run's end
  // does not unwind); the holder then holds nothing.
  void close() {
    files_.releaseChannel(channel_);
    channel_ = 0;
  }

 private:
  FileChannels& files_;
  int channel_;
};

}  // namespace qv
