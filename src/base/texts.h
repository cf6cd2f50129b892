#pragma once

#include <string>

#include "base/failure.h"

namespace qv {

// A text is a sequence of bytes 0..255; its length is its number of bytes. Texts are joined
// with + and compared with ==, which is exact: the same length and the same bytes, upper and
// lower case distinct.
using Text = std::string;

// The one-byte text with that code; fails with illegalFunctionCall outside 0..255.
Outcome<Text> charOfCode(int code);
// The code 0..255 of the first byte; fails with illegalFunctionCall for the empty text.
Outcome<int> codeOfFirstChar(const Text& text);
// The text with A..Z replaced by a..z and nothing else changed.
Text lowerCase(const Text& text);
// The text without its leading, or trailing, blanks (byte 32 only).
Text trimLeft(const Text& text);
Text trimRight(const Text& text);

}  // namespace qv
