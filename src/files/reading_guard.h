#pragma once

#include "base/failure.h"
#include "files/file_channels.h"

namespace qv {

// One read of the file on a channel that no change of another run may come between: the
// file's shared lock is taken when the guard is made and given back when it goes out of
// scope, on every way out. A run that ends without unwinding gives it back when its channels
// are closed.
class ReadingGuard {
 public:
  ReadingGuard(FileChannels& files, int channel)
      : files_(files), channel_(channel), begun_(files.lockForReading(channel)) {}
  ~ReadingGuard() { files_.endChange(channel_); }
  ReadingGuard(const ReadingGuard&) = delete;
  ReadingGuard& operator=(const ReadingGuard&) = delete;

  // Why the read may not go ahead (a change of another run kept the lock, the channel is not
  // open), or none when it may.
  Failure begun() const { return begun_; }

 private:
  FileChannels& files_;
  int channel_;
  Failure begun_;
};

}  // namespace qv
