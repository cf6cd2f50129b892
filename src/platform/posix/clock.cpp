/*
 * Reads and waits on the steady clock in microseconds, so that changes to the wall clock neither
 * shift an instant nor stretch a sleep.
 */
#include "platform/clock.h"

#include <thread>

namespace qv::platform {

std::chrono::microseconds monotonicNow() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
}

void sleepUntil(std::chrono::microseconds instant) {
  std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(instant)));
}

}  // namespace qv::platform
