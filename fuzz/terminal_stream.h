#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"

// Checks a stream written to the terminal: besides UTF-8 text only CR, LF, BS, BEL and the
// escape sequences the renderer lists (SGR, cursor home, erase display, cursor
// up/down/right/left, cursor hidden/shown). Any other control byte would let a printed text steer
// the user's terminal.
inline void checkTerminalStream(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    if (byte == 0x1B) {
      QV_FUZZ_CHECK(i + 1 < bytes.size() && bytes[i + 1] == '[');
      std::size_t end = i + 2;
      const bool isPrivate = end < bytes.size() && bytes[end] == '?';
      end += isPrivate ? 1 : 0;
      while (end < bytes.size() &&
             ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';')) {
        ++end;
      }
      QV_FUZZ_CHECK(end < bytes.size());
      const char final = bytes[end];
      const std::string_view parameters = bytes.substr(i + 2, end - i - 2);
      if (isPrivate) {
        QV_FUZZ_CHECK(parameters == "?25" && (final == 'l' || final == 'h'));
      } else {
        QV_FUZZ_CHECK(final == 'm' || final == 'H' || final == 'J' || final == 'A' ||
                      final == 'B' || final == 'C' || final == 'D');
      }
      i = end + 1;
      continue;
    }
    if (byte < 0x20 || byte == 0x7F) {
      QV_FUZZ_CHECK(byte == '\r' || byte == '\n' || byte == '\b' || byte == 0x07);
      ++i;
      continue;
    }
    if (byte < 0x80) {
      ++i;
      continue;
    }
    // A UTF-8 sequence of two or three bytes (the glyphs lie in the basic plane).
    const std::size_t length = (byte & 0xE0) == 0xC0 ? 2 : (byte & 0xF0) == 0xE0 ? 3 : 0;
    QV_FUZZ_CHECK(length != 0 && i + length <= bytes.size());
    for (std::size_t k = 1; k < length; ++k) {
      QV_FUZZ_CHECK((static_cast<std::uint8_t>(bytes[i + k]) & 0xC0) == 0x80);
    }
    i += length;
  }
}
