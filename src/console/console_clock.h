#pragma once

#include <chrono>

namespace qv {

// A length of time, and a point in time counted from an arbitrary start: two types, so that
// a length passed where a point is meant (or a point where a length is) does not compile.
using Duration = std::chrono::microseconds;
using Instant = std::chrono::time_point<std::chrono::steady_clock, Duration>;

// The time as the console sees it; injectable, so that tests of tones and of the lone Esc
// key need no sleeping.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual Instant now() = 0;
  // Returns at or after the instant.
  virtual void sleepUntil(Instant instant) = 0;
};

}  // namespace qv
