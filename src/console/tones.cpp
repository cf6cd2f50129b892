#include "console/tones.h"

#include <cmath>
#include <utility>

namespace qv {
namespace {

constexpr double kTicksPerSecond = 18.2;
constexpr double kTicksLimit = 65536;

bool validFrequency(int frequencyHz) {
  return frequencyHz == 0 || (frequencyHz >= 37 && frequencyHz <= 32767);
}

bool validDuration(double durationTicks) {
  // Written so that a NaN fails too. Rounded half to even, 65535.5 is 65536 already.
  return durationTicks >= 0 && durationTicks < kTicksLimit - 0.5;
}

// The length in microseconds, rounded half away from zero (the duration is not negative).
// std::floor is inlined where llround would be a call into the maths library, which the
// program then would have to load at every start.
Duration lengthOf(double durationTicks) {
  const double micros = durationTicks * 1e6 / kTicksPerSecond;
  const double whole = std::floor(micros);
  return Duration(static_cast<Duration::rep>(micros - whole >= 0.5 ? whole + 1 : whole));
}

}  // namespace

Tones::Tones(Clock& clock, ToneDevice& device, std::function<void()> beforeWaiting)
    : clock_(clock), device_(device), beforeWaiting_(std::move(beforeWaiting)) {}

Failure Tones::play(int frequencyHz, double durationTicks) {
  if (!validFrequency(frequencyHz) || !validDuration(durationTicks)) {
    return Failure::illegalFunctionCall;
  }
  if (durationTicks == 0 || !device_.sounds()) {
    cutOff();
    return Failure::none;
  }
  if (endsAt_ && clock_.now() < *endsAt_) {
    beforeWaiting_();
    clock_.sleepUntil(*endsAt_);
  }
  stopSound();
  const Duration length = lengthOf(durationTicks);
  if (frequencyHz != 0) {
    device_.start(frequencyHz, length);
    sounding_ = true;
  }
  endsAt_ = clock_.now() + length;
  return Failure::none;
}

void Tones::cutOff() {
  stopSound();
  endsAt_.reset();
}

void Tones::stopSound() {
  if (sounding_) {
    device_.stop();
    sounding_ = false;
  }
}

}  // namespace qv
