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
  // Written so that a NaN fails too.
  return durationTicks >= 0 && std::nearbyint(durationTicks) < kTicksLimit;
}

Instant lengthOf(double durationTicks) {
  return Instant(static_cast<Instant::rep>(std::llround(durationTicks * 1e6 / kTicksPerSecond)));
}

}  // namespace

Tones::Tones(Clock& clock, ToneDevice& device, std::function<void()> beforeWaiting)
    : clock_(clock), device_(device), beforeWaiting_(std::move(beforeWaiting)) {}

Failure Tones::play(int frequencyHz, double durationTicks) {
  if (!validFrequency(frequencyHz) || !validDuration(durationTicks)) {
    return Failure::illegalFunctionCall;
  }
  if (durationTicks == 0) {
    cutOff();
    return Failure::none;
  }
  if (endsAt_ && clock_.now() < *endsAt_) {
    beforeWaiting_();
    clock_.sleepUntil(*endsAt_);
  }
  stopSound();
  const Instant length = lengthOf(durationTicks);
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
