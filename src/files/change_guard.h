#pragma once

#include "base/failure.h"
#include "files/channel_guard.h"
#include "files/file_channels.h"

namespace qv {

// One change of the file on a channel, held for as long as the guard lives: the file's
// exclusive lock and the held run-ending signals are taken when it is made and given back when
// it goes out of scope.
class ChangeGuard : public ChannelGuard {
 public:
  ChangeGuard(FileChannels& files, int channel)
      : ChannelGuard(files, channel, files.beginChange(channel)) {}

  // Puts what was written on the disk; the failure as for a write.
  [[nodiscard]] Failure flush() { return files_.flushChanges(channel_); }
};

}  // namespace qv
