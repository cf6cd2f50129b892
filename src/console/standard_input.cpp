/*
 * Turns a request for bytes into one platform read and hands its result on as an InputChunk.
 */
#include "console/standard_input.h"

#include <chrono>
#include <utility>

#include "platform/standard_streams.h"
#include "platform/terminal.h"

namespace qv {

InputChunk StandardInput::read(std::optional<Duration> timeout, bool breakable) {
  // Rounded up, so that a timeout of 400 microseconds becomes 1 ms, not 0; -1 stands for no
  // timeout.
  const int timeoutMs =
      timeout ? static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*timeout).count())
              : -1;
  platform::ReadResult result =
      platform::readSome(platform::kStandardInput, timeoutMs, breakable, readSize_);
  return {std::move(result.bytes), result.ended, result.interrupted, result.moreWaiting};
}

void StandardInput::expectBreakableRead() { platform::openBreakWindow(); }

}  // namespace qv
