/*
 * Checks the two directions between CP437 bytes and UTF-8 with tables of inputs and expected
 * results: text coming in turns into bytes, and names going out turn into glyphs. A last test
 * chains both directions over the 256 byte values.
 */
#include "base/cp437.h"

#include <gtest/gtest.h>

#include <string>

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
    // C++20 does not let a char32_t be streamed to a narrow stream, so the code point is printed
    // as an int.
    EXPECT_EQ(c.expected, upperByteOf(c.codePoint)) << std::hex << "U+" << int(c.codePoint);
  }
}

// A sequence that fails gives up its first byte only: in E2 E2 96 91 the first E2 is kept and the
// other three bytes still become B0. The overlong E0 83 A9 would decode to U+00E9, which CP437
// has, yet it must stay as it is. The literal "\xC3" "A" is split because a hex escape would take
// the A as another digit, and the row with a zero byte gives its length because the string would
// otherwise end there.
TEST(Cp437, PcTextOfTakesTheUtf8OfUpperCharactersAsTheirBytesAndKeepsEveryOtherByte) {
  struct {
    const char* what;
    std::string utf8;
    std::string expected;
  } kCases[] = {
      {"ASCII", "castle.nes", "castle.nes"},
      {"two-byte letter", "\xC3\xA9.nes", "\x82.nes"},
      {"inside a word", "ch\xC3\xA2teau", "ch\x83teau"},
      {"pound, no-break space", "\xC2\xA3\xC2\xA0", "\x9C\xFF"},
      {"three-byte box characters", "\xE2\x95\x94\xE2\x95\x90\xE2\x96\x91", "\xC9\xCD\xB0"},
      {"a character CP437 lacks", "\xC3\x80", "\xC3\x80"},
      {"a control byte's picture", "\xE2\x98\xBA", "\xE2\x98\xBA"},
      {"four-byte emoji", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"lone Latin-1 byte", "\xE9t\xE9", "\xE9t\xE9"},
      {"lead byte at the end", "a\xC3", "a\xC3"},
      {"lead byte before ASCII",
       "\xC3"
       "A",
       "\xC3"
       "A"},
      {"cut three-byte sequence", "\xE2\x96", "\xE2\x96"},
      {"cut sequence before a whole one", "\xE2\xE2\x96\x91", "\xE2\xB0"},
      {"continuation byte alone", "\xA9", "\xA9"},
      {"overlong two-byte form", "\xC1\xA9", "\xC1\xA9"},
      {"overlong three-byte form", "\xE0\x83\xA9", "\xE0\x83\xA9"},
      {"zero and control bytes", std::string("\0\x1b\xC3\xA9", 4), std::string("\0\x1b\x82", 3)},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.expected, pcTextOf(c.utf8)) << c.what;
  }
}

TEST(Cp437, FileSystemNameOfKeepsAsciiAndWritesTheGlyphOfEveryOtherByte) {
  struct {
    std::string name;
    std::string expected;
  } kCases[] = {
      {"quorvane.nes", "quorvane.nes"},
      {"\x82.nes", "\xC3\xA9.nes"},
      {"ch\x83teau5.ono", "ch\xC3\xA2teau5.ono"},
      {"sub/\xB0", "sub/\xE2\x96\x91"},
      {"\xFF", "\xC2\xA0"},
      {"\x01\x7f", "\x01\x7f"},  // below 128 the byte itself, not its picture
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.expected, fileSystemNameOf(c.name)) << c.name;
  }
}

// Every byte survives the way out to the file system and back in as an answer, so a name shown
// in a listing can be typed or piped again.
TEST(Cp437, EveryByteComesBackFromItsFileSystemName) {
  // The counter is an int because a byte would wrap from 255 to 0 and the loop would not end.
  for (int code = 0; code < 256; ++code) {
    const std::string byte(1, static_cast<char>(code));
    EXPECT_EQ(byte, pcTextOf(fileSystemNameOf(byte))) << code;
  }
}

}  // namespace
}  // namespace qv
