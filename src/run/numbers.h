#pragma once

#include <cstdint>
#include <string_view>

#include "run/failure.h"
#include "run/texts.h"

namespace qv {

// Every number the system keeps is a single-precision real. Values worked out from other
// values are handed around as double and only rounded to Real when they are stored.
using Real = float;

// The number format without the trailing blank: the sign position (a blank or "-") and
// at most 7 significant digits, e.g. " 300", " .5", "-3", " 1.234568E+07".
Text numberToText(double value);

// How a line typed at a number prompt reads.
enum class AnswerSyntax { value, broken, overflow };
struct NumberAnswer {
  AnswerSyntax syntax = AnswerSyntax::value;
  Real value = 0;
};
// Reads a whole answer line with the number syntax: blanks anywhere ignored, only blanks
// after the number, no digits gives 0.
NumberAnswer parseNumberAnswer(std::string_view line);

// The number at the start of the text, the rest ignored; no digits gives 0; fails with 6
// beyond the single-precision range.
Outcome<Real> textToNumber(std::string_view text);

// Nearest whole number, exact halves to the even neighbour; fails with 6 outside
// -32768..32767 (toWhole16) or -2147483648..2147483647 (toWhole32).
Outcome<int> toWhole16(double value);
Outcome<std::int32_t> toWhole32(double value);
// The greatest whole number not above the value.
double floorOf(double value);

}  // namespace qv
