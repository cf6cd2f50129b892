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
// The greatest whole number not above the value.
double floorOf(double value);

}  // namespace qv
