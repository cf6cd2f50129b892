#include "base/number_format.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace qv {

Text numberToText(double value) {
  const Text sign = value < 0 ? "-" : " ";
  if (!std::isfinite(value)) {
    return sign + (std::isnan(value) ? "nan" : "inf");
  }
  if (value == 0) {
    return " 0";
  }
  // The exact decimal value, so that the eighth significant digit is the true one and not
  // already rounded: a whole number below 2^53 is its own digits (the common case: colours,
  // codes, header values; printing 767 digits costs far more); anything else is printed with
  // enough digits that glibc gives the exact decimal value of any double.
  char exact[800];
  const double magnitude = std::fabs(value);
  if (magnitude < 9007199254740992.0 && magnitude == std::floor(magnitude)) {
    const std::string whole = std::to_string(static_cast<std::uint64_t>(magnitude));
    std::snprintf(exact, sizeof exact, "%c.%se+%zu", whole[0],
                  (whole.substr(1) + "0000000").c_str(), whole.size() - 1);
  } else {
    std::snprintf(exact, sizeof exact, "%.767e", magnitude);
  }
  // exact holds "d.ddd...e+X": the value is d.ddd x 10^X.
  std::string digits;
  digits += exact[0];
  digits.append(exact + 2, 6);
  int e = std::atoi(std::strchr(exact, 'e') + 1) + 1;  // value = 0.d1d2... x 10^e
  if (exact[8] >= '5') {
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') {
      digits[--i] = '0';
    }
    if (i == 0) {
      digits = "1000000";
      ++e;
    } else {
      ++digits[i - 1];
    }
  }
  digits.erase(digits.find_last_not_of('0') + 1);
  const int n = static_cast<int>(digits.size());

  if (e <= 7 && e - n >= -7) {
    if (e >= n) {
      return sign + digits + std::string(static_cast<std::size_t>(e - n), '0');
    }
    if (e > 0) {
      const auto split = static_cast<std::size_t>(e);
      return sign + digits.substr(0, split) + "." + digits.substr(split);
    }
    return sign + "." + std::string(static_cast<std::size_t>(-e), '0') + digits;
  }
  Text text = sign + digits.substr(0, 1);
  if (n > 1) {
    text += "." + digits.substr(1);
  }
  char exponent[16];
  std::snprintf(exponent, sizeof exponent, "E%c%02d", e - 1 < 0 ? '-' : '+', std::abs(e - 1));
  return text + exponent;
}

}  // namespace qv
