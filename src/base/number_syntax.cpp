#include "base/number_syntax.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace qv {
namespace {

// Significant digits of a typed number that are read as they stand. A decimal that lies on a
// rounding boundary between two doubles has at most 767 significant digits, so the digits
// behind these only matter as "zero or not": they are replaced by one 1 when any is not zero,
// which rounds the same way as reading them all and keeps very long answers cheap.
constexpr std::size_t kKeptDigits = 800;
// Counting the digits of a written exponent stops here, far beyond any count of digits
// that the text can hold, so exponent and digit count still balance.
constexpr std::int64_t kExponentCap = 1'000'000'000'000'000;
// Beyond this power of ten the number overflows, or reads as zero, whatever its (at most
// kKeptDigits + 1) digits.
constexpr std::int64_t kPowerCap = 100000;
// textToNumber looks at no more than this many characters after the leading blanks.
constexpr std::size_t kTextToNumberLength = 128;
// The smallest magnitude that a conversion to single precision rounds to infinity: the
// midpoint between the largest single and 2^128.
constexpr double kRoundsToInfinity = 0x1.ffffffp+127;

bool isNumberBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isExponentLetter(int c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

// A number as written: value = digits x 10^(scale + exponent), with the sign in front.
struct ScannedNumber {
  std::size_t end = 0;  // where the number stops, trailing blanks included
  bool isNegative = false;
  std::string digits;  // significant digits, without leading zeros
  bool droppedNonZero = false;
  std::int64_t scale = 0;
  std::int64_t exponent = 0;
};

// Reads the longest beginning of the text that has the number syntax, skipping blanks
// anywhere. A missing mantissa or exponent reads as zero digits.
ScannedNumber scanNumber(std::string_view text) {
  ScannedNumber number;
  std::size_t pos = 0;
  auto peek = [&]() -> int {
    while (pos < text.size() && isNumberBlank(text[pos])) {
      ++pos;
    }
    return pos < text.size() ? static_cast<unsigned char>(text[pos]) : -1;
  };
  auto addDigit = [&](int c, bool isAfterPoint) {
    if (number.digits.empty() && c == '0') {
      number.scale -= isAfterPoint ? 1 : 0;
    } else if (number.digits.size() < kKeptDigits) {
      number.digits += static_cast<char>(c);
      number.scale -= isAfterPoint ? 1 : 0;
    } else {
      number.droppedNonZero = number.droppedNonZero || c != '0';
      number.scale += isAfterPoint ? 0 : 1;
    }
  };

  int c = peek();
  if (c == '+' || c == '-') {
    number.isNegative = c == '-';
    ++pos;
    c = peek();
  }
  bool isAfterPoint = false;
  while (isDigit(c) || (c == '.' && !isAfterPoint)) {
    if (c == '.') {
      isAfterPoint = true;
    } else {
      addDigit(c, isAfterPoint);
    }
    ++pos;
    c = peek();
  }
  if (isExponentLetter(c)) {
    ++pos;
    c = peek();
    bool isExponentNegative = false;
    if (c == '+' || c == '-') {
      isExponentNegative = c == '-';
      ++pos;
      c = peek();
    }
    while (isDigit(c)) {
      number.exponent = std::min(number.exponent * 10 + (c - '0'), kExponentCap);
      ++pos;
      c = peek();
    }
    number.exponent = isExponentNegative ? -number.exponent : number.exponent;
  }
  number.end = pos;
  return number;
}

// The correctly rounded double of the written number; fails beyond the double range.
Outcome<double> toDouble(const ScannedNumber& number) {
  if (number.digits.empty()) {
    return {0.0};
  }
  // Up to 15 digits and a power of ten up to 22 are both exact doubles, so one multiplication
  // or division, rounded once, gives the nearest double: what the full conversion gives, at a
  // fraction of the cost for the short numbers data files and answers hold.
  const std::int64_t shortPower = number.scale + number.exponent;
  if (!number.droppedNonZero && number.digits.size() <= 15 && shortPower >= -22 &&
      shortPower <= 22) {
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    std::uint64_t mantissa = 0;
    for (const char digit : number.digits) {
      mantissa = mantissa * 10 + static_cast<std::uint64_t>(digit - '0');
    }
    const double exact = static_cast<double>(mantissa);
    const double power = kPowersOfTen[static_cast<std::size_t>(std::abs(shortPower))];
    const double magnitude = shortPower < 0 ? exact / power : exact * power;
    return {number.isNegative ? -magnitude : magnitude};
  }
  std::string decimal = number.digits;
  std::int64_t scale = number.scale;
  if (number.droppedNonZero) {
    decimal += '1';
    --scale;
  }
  // Without a decimal point the text reads the same in every locale.
  const std::int64_t power = std::clamp(scale + number.exponent, -kPowerCap, kPowerCap);
  decimal += 'e';
  decimal += std::to_string(power);
  const double magnitude = std::strtod(decimal.c_str(), nullptr);
  if (std::isinf(magnitude)) {
    return Outcome<double>::failed(Failure::overflow);
  }
  if (magnitude == 0) {
    return {0.0};
  }
  return {number.isNegative ? -magnitude : magnitude};
}

// The nearest single; fails where that would be infinite. Checked before converting, since
// a conversion out of range is undefined.
Outcome<Real> toSingle(double value) {
  const double magnitude = std::fabs(value);
  if (!(magnitude < kRoundsToInfinity)) {
    return Outcome<Real>::failed(Failure::overflow);
  }
  // Between the largest single and the midpoint above it the nearest single is the largest.
  const Real single = static_cast<Real>(std::min(magnitude, static_cast<double>(FLT_MAX)));
  return {value < 0 ? -single : single};
}

Outcome<Real> readSingle(const ScannedNumber& number) {
  const Outcome<double> wide = toDouble(number);
  if (!wide.ok()) {
    return Outcome<Real>::failed(wide.failure);
  }
  return toSingle(wide.value);
}

}  // namespace

NumberAnswer parseNumberAnswer(std::string_view line) {
  const ScannedNumber number = scanNumber(line);
  if (number.end != line.size()) {
    return {AnswerSyntax::broken, 0};
  }
  const Outcome<Real> value = readSingle(number);
  if (!value.ok()) {
    return {AnswerSyntax::overflow, 0};
  }
  return {AnswerSyntax::value, value.value};
}

Outcome<Real> textToNumber(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && isNumberBlank(text[start])) {
    ++start;
  }
  return readSingle(scanNumber(text.substr(start, kTextToNumberLength)));
}

}  // namespace qv
