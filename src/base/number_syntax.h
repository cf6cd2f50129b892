#pragma once

#include <string_view>

#include "base/failure.h"
#include "base/numbers.h"

namespace qv {

// How a line typed at a number prompt reads.
enum class AnswerSyntax { value, broken, overflow };
struct NumberAnswer {
  AnswerSyntax syntax = AnswerSyntax::value;
  Real value = 0;
};
// Reads a whole answer line with the number syntax: blanks anywhere ignored, only blanks
// after the number, no digits gives 0.
NumberAnswer parseNumberAnswer(std::string_view line);

// The number at the start of the text, the rest ignored; no digits gives 0; fails with
// overflow beyond the single-precision range.
Outcome<Real> textToNumber(std::string_view text);

}  // namespace qv
