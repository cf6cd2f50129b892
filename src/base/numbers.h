#pragma once

#include <cstdint>

#include "base/failure.h"

namespace qv {

// Every number the system keeps is a single-precision real. Values worked out from other
// values are handed around as double and only rounded to Real when they are stored.
using Real = float;

// Nearest whole number, exact halves to the even neighbour; fails with overflow outside
// -32768..32767 (toWhole16) or -2147483648..2147483647 (toWhole32).
Outcome<int> toWhole16(double value);
Outcome<std::int32_t> toWhole32(double value);
// The greatest whole number not above the value. The conversion service of that name, beside
// toWhole16 and toWhole32: the procedures round a stored number only through these, so that
// each rounding they do is one of the three written down here.
double floorOf(double value);

}  // namespace qv
