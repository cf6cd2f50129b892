#include "base/cp437.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(Cp437, UpperByteOfFindsOnlyTheCharactersOfBytes128To255) {
  struct {
    char32_t codePoint;
    std::optional<std::uint8_t> expected;
  } kCases[] = {
      {U'\u00E9', 0x82},
      {U'\u00FC', 0x81},
      {U'\u00A3', 0x9C},  // accented letters, pound
      {U'\u2591', 0xB0},
      {U'\u2588', 0xDB},          // shade, full block
      {U'\u00A0', 0xFF},          // the no-break space
      {U'\u263A', std::nullopt},  // a control byte's picture
      {U'A', std::nullopt},
      {U'\u00C0', std::nullopt},  // ASCII, not in CP437
      {U'\U0001F600', std::nullopt},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.expected, upperByteOf(c.codePoint)) << std::hex << "U+" << int(c.codePoint);
  }
}

}  // namespace
}  // namespace qv
