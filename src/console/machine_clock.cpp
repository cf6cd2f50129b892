/*
 * Wraps the platform's monotonic time as Instants and unwraps them again for sleeping.
 */
#include "console/machine_clock.h"

#include "platform/clock.h"

namespace qv {

Instant MachineClock::now() { return Instant(platform::monotonicNow()); }

void MachineClock::sleepUntil(Instant instant) { platform::sleepUntil(instant.time_since_epoch()); }

}  // namespace qv
