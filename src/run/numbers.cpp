// Placeholder implementations, replaced by the real number services.
#include "run/numbers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace qv {

Text numberToText(double value) {
  char digits[32];
  // Only the magnitude is formatted, because the sign position is filled separately below.
  std::snprintf(digits, sizeof digits, "%.7g", std::fabs(value));
  return Text(value < 0 ? "-" : " ") + digits;
}

NumberAnswer parseNumberAnswer(std::string_view line) {
  std::string compact;
  // Blanks go before parsing, so "1 2" reads as 12.
  for (char c : line) {
    if (c != ' ' && c != '\t') {
      compact += c;
    }
  }
  if (compact.empty()) {
    return {};
  }
  char* end = nullptr;
  const double value = std::strtod(compact.c_str(), &end);
  // strtod stops at the first character it cannot use: "12x" leaves end on the x.
  if (*end != '\0') {
    return {AnswerSyntax::broken, 0};
  }
  return {AnswerSyntax::value, static_cast<Real>(value)};
}

Outcome<Real> textToNumber(std::string_view text) {
  // strtod needs a terminating zero, which a string_view need not have.
  std::string copy(text);
  return {static_cast<Real>(std::strtod(copy.c_str(), nullptr))};
}

Outcome<int> toWhole16(double value) {
  const double rounded = std::nearbyint(value);
  // Tested after rounding: 32767.4 passes as 32767, 32767.5 becomes 32768 and fails. The negated
  // form also rejects NaN, for which every comparison is false.
  if (!(rounded >= -32768 && rounded <= 32767)) {
    return Outcome<int>::failed(Failure::overflow);
  }
  return {static_cast<int>(rounded)};
}

Outcome<std::int32_t> toWhole32(double value) {
  const double rounded = std::nearbyint(value);
  // Must precede the cast, which is undefined for a double outside the target's range.
  if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) {
    return Outcome<std::int32_t>::failed(Failure::overflow);
  }
  return {static_cast<std::int32_t>(rounded)};
}

double floorOf(double value) { return std::floor(value); }

}  // namespace qv
