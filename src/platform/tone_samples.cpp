#include <algorithm>
#include <cstddef>
#include <numbers>

#include "platform/tone_device.h"

namespace qv::platform {
namespace {

// Loud enough to hear, well below full scale.
constexpr double kAmplitude = 8192;
constexpr double kFadeSeconds = 0.003;
constexpr double kPi = std::numbers::pi;

// The sine and the roundings are worked out here rather than taken from the maths library,
// which the program would then load at every start, tone or none.

// sin(x) for x in [-pi, pi], by its series to the 23rd power: off by less than 1e-12.
double sineOf(double x) {
  double term = x;
  double sum = x;
  for (int n = 1; n <= 11; ++n) {
    term *= -x * x / ((2.0 * n) * (2.0 * n + 1));
    sum += term;
  }
  return sum;
}

// Rounded half away from zero, as lround does.
long roundedOf(double x) { return static_cast<long>(x < 0 ? x - 0.5 : x + 0.5); }

}  // namespace

std::vector<std::int16_t> toneSamples(int frequencyHz, std::chrono::microseconds length,
                                      unsigned rateHz) {
  const auto frames =
      static_cast<std::size_t>(roundedOf(static_cast<double>(length.count()) * rateHz / 1e6));
  std::vector<std::int16_t> samples(frames, 0);
  if (frequencyHz <= 0 || 2.0 * frequencyHz >= rateHz) {
    return samples;
  }
  const double fadeFrames = std::min(kFadeSeconds * rateHz, static_cast<double>(frames) / 4);
  const auto frequency = static_cast<std::uint64_t>(frequencyHz);
  for (std::size_t i = 0; i < frames; ++i) {
    // The phase of sample i, exact: the whole periods are counted off in integers.
    double phase = 2 * kPi * static_cast<double>(frequency * i % rateHz) / rateHz;
    if (phase > kPi) {
      phase -= 2 * kPi;
    }
    // Raised cosine at both ends: 0 at the first and last sample, 1 after fadeFrames.
    const double fromEdge = static_cast<double>(std::min(i, frames - 1 - i));
    const double gain =
        fromEdge >= fadeFrames ? 1 : 0.5 - 0.5 * sineOf(kPi / 2 - kPi * fromEdge / fadeFrames);
    samples[i] = static_cast<std::int16_t>(roundedOf(kAmplitude * gain * sineOf(phase)));
  }
  return samples;
}

}  // namespace qv::platform
