#pragma once

#include <chrono>

namespace qv {

// A point in time, counted from an arbitrary start.
using Instant = std::chrono::microseconds;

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
