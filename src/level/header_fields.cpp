#include "level/header_fields.h"

#include <cstddef>

namespace qv {
namespace {

// What byte k is worth: 256^k.
double worthOfByte(int k) {
  double worth = 1;
  for (int i = 0; i < k; ++i) {
    worth *= 256;
  }
  return worth;
}

std::size_t slotOf(int k) { return static_cast<std::size_t>(k); }

// The one-byte text of a number rounded to a whole number (ties to even): overflow beyond the
// 16-bit whole numbers, illegalFunctionCall outside 0..255.
Outcome<Text> oneByteText(Real value) {
  const Outcome<int> whole = toWhole16(value);
  if (!whole.ok()) {
    return Outcome<Text>::failed(whole.failure);
  }
  return charOfCode(whole.value);
}

}  // namespace

bool splitIntoBytes(ErrorTrap& trap, const HeaderField& field, Real value, FieldBytes& bytes) {
  Real rest = value;
  bool fits = true;
  for (int k = field.width - 1; k >= 0; --k) {
    const double worth = worthOfByte(k);
    const Real part = k == 0 ? rest : static_cast<Real>(floorOf(static_cast<double>(rest) / worth));
    rest = static_cast<Real>(static_cast<double>(rest) - static_cast<double>(part) * worth);
    // A value outside the field is reported once, at the first part that does not fit, and
    // then nothing of it is made: the field is never left half-written.
    fits = fits && trap.assign(bytes[slotOf(k)], oneByteText(part));
  }
  return fits;
}

Outcome<Real> withByte(const HeaderField& field, int k, const Text& byte, Real valueBelow) {
  if (k < 0 || k >= field.width) {
    return Outcome<Real>::failed(Failure::illegalFunctionCall);
  }
  const Outcome<int> code = codeOfFirstChar(byte);
  if (!code.ok()) {
    return Outcome<Real>::failed(code.failure);
  }
  if (k == 0) {
    return {static_cast<Real>(code.value)};
  }
  return {static_cast<Real>(static_cast<double>(static_cast<Real>(code.value)) * worthOfByte(k) +
                            valueBelow)};
}

Outcome<Real> valueOf(const HeaderField& field, const FieldBytes& bytes) {
  Real value = 0;
  for (int k = 0; k < field.width; ++k) {
    const Outcome<Real> upToHere = withByte(field, k, bytes[slotOf(k)], value);
    if (!upToHere.ok()) {
      return upToHere;
    }
    value = upToHere.value;
  }
  return {value};
}

Text recordTextOf(const HeaderField& field, const FieldBytes& bytes) {
  Text text;
  for (int k = 0; k < field.width; ++k) {
    text += bytes[slotOf(k)];
  }
  return text;
}

}  // namespace qv
