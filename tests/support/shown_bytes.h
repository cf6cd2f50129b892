#pragma once

#include <string>

namespace qv::test {

// The bytes with their control bytes escaped, so that a failing case shows what a file held.
inline std::string shown(const std::string& bytes) {
  std::string out;
  for (const char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 32) {
      out += "\\x" + std::to_string(c);
    } else {
      out += byte;
    }
  }
  return out;
}

}  // namespace qv::test
