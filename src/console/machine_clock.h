#pragma once

#include "console/console_clock.h"

namespace qv {

// The machine's monotonic clock, and sleeps on it.
class MachineClock : public Clock {
 public:
  Instant now() override;
  void sleepUntil(Instant instant) override;
};

}  // namespace qv
