#pragma once

#include "files/channel_guard.h"
#include "files/file_channels.h"

namespace qv {

// One read of the file on a channel that no change of another run may come between: the
// file's shared lock is taken when the guard is made and given back when it goes out of
// scope.
class ReadingGuard : public ChannelGuard {
 public:
  ReadingGuard(FileChannels& files, int channel)
      : ChannelGuard(files, channel, files.lockForReading(channel)) {}
};

}  // namespace qv
