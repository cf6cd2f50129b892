#include "base/numbers.h"

#include <cmath>
#include <cstdint>

namespace qv {
namespace {

// Nearest whole number, an exact half to the even neighbour, whatever the rounding mode.
double nearestWhole(double value) {
  const double magnitude = std::fabs(value);
  const double below = std::floor(magnitude);
  const double fraction = magnitude - below;  // exact: the fraction bits of the magnitude
  double nearest = below;
  // below / 2 is exact, and whole just when below is even.
  if (fraction > 0.5 || (fraction == 0.5 && std::floor(below / 2) != below / 2)) {
    nearest = below + 1;
  }
  return value < 0 ? -nearest : nearest;
}

template <class Whole>
Outcome<Whole> toWhole(double value, double lowest, double highest) {
  if (!std::isfinite(value)) {
    return Outcome<Whole>::failed(Failure::overflow);
  }
  const double nearest = nearestWhole(value);
  if (nearest < lowest || nearest > highest) {
    return Outcome<Whole>::failed(Failure::overflow);
  }
  return {static_cast<Whole>(nearest)};
}

}  // namespace

Outcome<int> toWhole16(double value) { return toWhole<int>(value, -32768.0, 32767.0); }

Outcome<std::int32_t> toWhole32(double value) {
  return toWhole<std::int32_t>(value, -2147483648.0, 2147483647.0);
}

double floorOf(double value) { return std::floor(value); }

}  // namespace qv
