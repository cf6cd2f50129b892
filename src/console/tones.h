#pragma once

#include <functional>
#include <optional>

#include "base/failure.h"
#include "console/console_clock.h"

namespace qv {

// Makes a sound of a frequency for a length, or until told to stop if that comes first. A
// machine without one may stay silent.
class ToneDevice {
 public:
  virtual ~ToneDevice() = default;
  // Whether a tone can be heard at all: false where nobody listens (a scripted run) or no
  // sound can be made (no device, no library, a device that failed). Asked before each tone.
  virtual bool sounds() { return true; }
  virtual void start(int frequencyHz, Duration length) = 0;
  virtual void stop() = 0;
};

// The timing of tones: a tone starts at once and sounds while the run goes on; a further tone
// first waits until the one sounding has ended. One tick is 1/18.2 second. Where the device
// cannot sound, nothing waits for a tone nobody hears: a scripted run is not held for them.
class Tones {
 public:
  // beforeWaiting runs before the run is held for a tone, so that what is printed shows.
  Tones(Clock& clock, ToneDevice& device, std::function<void()> beforeWaiting);

  // Starts a tone, after any tone still sounding; frequency 0 is silence for the duration,
  // duration 0 stops a tone and starts none. illegalFunctionCall for a frequency of 1..36,
  // below 0 or above 32767, a negative duration or one that rounds to 65536 ticks or more.
  [[nodiscard]] Failure play(int frequencyHz, double durationTicks);
  // Stops a tone still sounding, without waiting.
  void cutOff();

 private:
  void stopSound();

  Clock& clock_;
  ToneDevice& device_;
  std::function<void()> beforeWaiting_;
  std::optional<Instant> endsAt_;
  bool sounding_ = false;
};

}  // namespace qv
