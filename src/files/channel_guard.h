#pragma once

#include "base/failure.h"
#include "files/file_channels.h"

namespace qv {

// What the guards of a file on a channel share: what their maker took (the file's lock, and
// for a change the held run-ending signals) is given back when the guard goes out of scope,
// on every way out. A run that ends without unwinding gives it back when its channels are
// closed.
class ChannelGuard {
 public:
  ChannelGuard(const ChannelGuard&) = delete;
  ChannelGuard& operator=(const ChannelGuard&) = delete;

  // Why what the guard is for may not go ahead (another run kept the lock, the channel is not
  // open), or none when it may.
  Failure begun() const { return begun_; }

 protected:
  ChannelGuard(FileChannels& files, int channel, Failure begun)
      : files_(files), channel_(channel), begun_(begun) {}
  ~ChannelGuard() { files_.endChange(channel_); }

  FileChannels& files_;
  int channel_;

 private:
  Failure begun_;
};

}  // namespace qv
