#pragma once

#include <chrono>

namespace qv::platform {

// Monotonic time since an arbitrary start.
std::chrono::microseconds monotonicNow();
// Sleeps until that monotonic time; a signal does not cut the sleep short.
void sleepUntil(std::chrono::microseconds instant);

}  // namespace qv::platform
