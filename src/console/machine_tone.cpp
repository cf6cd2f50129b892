/*
 * Tests audible_, fixed at construction, before each device call, so a silent run makes none.
 */
#include "console/machine_tone.h"

namespace qv {

bool MachineTone::sounds() { return audible_ && device_.sounds(); }

void MachineTone::start(int frequencyHz, Duration length) {
  if (audible_) {
    device_.start(frequencyHz, length);
  }
}

void MachineTone::stop() {
  if (audible_) {
    device_.stop();
  }
}

}  // namespace qv
