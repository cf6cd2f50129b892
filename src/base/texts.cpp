/*
 * Builds and takes apart one-byte texts, lowers case and trims blanks, all on raw bytes and
 * independent of the locale. Each function leaves its argument untouched.
 */
#include "base/texts.h"

namespace qv {

Outcome<Text> charOfCode(int code) {
  if (code < 0 || code > 255) {
    return Outcome<Text>::failed(Failure::illegalFunctionCall);
  }
  return {Text(1, static_cast<char>(static_cast<unsigned char>(code)))};
}

Outcome<int> codeOfFirstChar(const Text& text) {
  if (text.empty()) {
    return Outcome<int>::failed(Failure::illegalFunctionCall);
  }
  // Read as unsigned, byte 200 gives 200; a signed char would give -56.
  return {static_cast<unsigned char>(text.front())};
}

Text lowerCase(const Text& text) {
  Text lowered = text;
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return lowered;
}

Text trimLeft(const Text& text) {
  const auto first = text.find_first_not_of(' ');
  // A text of blanks only has no such position and gives the empty text.
  return first == Text::npos ? Text() : text.substr(first);
}

Text trimRight(const Text& text) {
  const auto last = text.find_last_not_of(' ');
  return last == Text::npos ? Text() : text.substr(0, last + 1);
}

}  // namespace qv
