#pragma once

#include "base/failure.h"
#include "files/file_channels.h"

namespace qv {

// One change of the file on a channel, held for as long as the guard lives: the file's
// exclusive lock and the held run-ending signals are taken when it is made and given back when
// it goes out of scope, on every way out. A run that ends without unwinding gives them back
// when its channels are closed.
class ChangeGuard {
 public:
  ChangeGuard(FileChannels& files, int channel)
      : files_(files), channel_(channel), begun_(files.beginChange(channel)) {}
  ~ChangeGuard() { files_.endChange(channel_); }
  ChangeGuard(const ChangeGuard&) = delete;
  ChangeGuard& operator=(const ChangeGuard&) = delete;

  // Why the change may not go ahead (another run kept the lock, the channel is not open), or
  // none when it may.
  Failure begun() const { return begun_; }
  // Puts what was written on the disk; the failure as for a write.
  [[nodiscard]] Failure flush() { return files_.flushChanges(channel_); }

 private:
  FileChannels& files_;
  int channel_;
  Failure begun_;
};

}  // namespace qv
