#pragma once

#include <array>

#include "base/failure.h"
#include "base/numbers.h"
#include "base/texts.h"
#include "data/record_layout.h"
#include "steps/error_trap.h"

namespace qv {

// How an editor proves a field stored once its bytes are read back.
enum class FieldProof {
  // The value of the bytes read back is made in a step of its own (a failed one is reported and
  // leaves the value as it was), then compared with the typed number.
  valueThenComparison,
  // The comparison of the typed number with the value of the bytes read back is one test step:
  // when that value cannot be made, the report goes on with the branch written below the test.
  comparisonAsATest,
};

// One of the four values of a level header: where its bytes lie in the record, how many there
// are (the low byte first, each next one worth 256 times more), and how its editor proves it
// stored. Bytes become a value and a value bytes only through the functions below.
struct HeaderField {
  int recordOffset;  // of the low byte
  int width;         // 1 or 2 bytes
  FieldProof proof;

  // The record offset of byte k (0 the low one).
  constexpr int offsetOfByte(int k) const { return recordOffset + k; }
};

// The four fields, in the order in which they are shown and offered for change.
inline constexpr HeaderField kTimeLimitField{kTimeLimitLow, 2, FieldProof::valueThenComparison};
inline constexpr HeaderField kCrystalRequirementField{kCrystalRequirement, 1,
                                                      FieldProof::comparisonAsATest};
inline constexpr HeaderField kStartXField{kStartX, 1, FieldProof::comparisonAsATest};
inline constexpr HeaderField kStartYField{kStartY, 1, FieldProof::comparisonAsATest};
static_assert(kTimeLimitField.offsetOfByte(1) == kTimeLimitHigh);

// The bytes of a field, each a one-byte text, byte k at [k]; a byte not made yet is empty.
using FieldBytes = std::array<Text, 2>;

// Makes the field's bytes of a value, the high byte first, each as a step of its own: the
// high byte takes the floor of the value / 256, the low byte what is left, each the whole
// number nearest its part (ties to even). A part that does not fit its byte is reported
// (illegalFunctionCall outside 0..255, overflow beyond the 16-bit whole numbers), and the
// bytes after it are not made. Returns whether every byte fits.
bool splitIntoBytes(ErrorTrap& trap, const HeaderField& field, Real value, FieldBytes& bytes);

// The value of the field's bytes 0..k from byte k and the value of the bytes below it: the
// byte's code for byte 0, else its code times 256^k plus that value. illegalFunctionCall for
// an empty byte, or a k the field does not have.
Outcome<Real> withByte(const HeaderField& field, int k, const Text& byte, Real valueBelow);
// The value of all its bytes, made from the low byte up; the failure of the first byte that
// fails.
Outcome<Real> valueOf(const HeaderField& field, const FieldBytes& bytes);
// The bytes as the record stores them, the low byte first: the text of one write.
Text recordTextOf(const HeaderField& field, const FieldBytes& bytes);

}  // namespace qv
