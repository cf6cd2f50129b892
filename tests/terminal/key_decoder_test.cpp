#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

constexpr Instant kStart{5'000'000};

std::vector<Key> decodeAll(const std::string& bytes) {
  KeyDecoder decoder;
  decoder.feed(bytes, kStart);
  std::vector<Key> keys;
  while (const std::optional<Key> key = decoder.takeKey()) {
    keys.push_back(*key);
  }
  return keys;
}

Key named(KeyKind kind) { return Key{kind, 0}; }
Key typed(char byte) { return Key{KeyKind::character, static_cast<std::uint8_t>(byte)}; }

TEST(KeyDecoder, FoldsTerminalVariants) {
  struct {
    const char* bytes;
    KeyKind expected;
  } kCases[] = {
      // cursor keys, normal and application mode
      {"\x1b[D", KeyKind::left},
      {"\x1bOD", KeyKind::left},
      {"\x1b[C", KeyKind::right},
      {"\x1bOC", KeyKind::right},
      // Home and End as sent by different terminals
      {"\x1b[H", KeyKind::home},
      {"\x1bOH", KeyKind::home},
      {"\x1b[1~", KeyKind::home},
      {"\x1b[7~", KeyKind::home},
      {"\x1b[1H", KeyKind::home},
      {"\x1b[F", KeyKind::end},
      {"\x1bOF", KeyKind::end},
      {"\x1b[4~", KeyKind::end},
      {"\x1b[8~", KeyKind::end},
      // Ins and Del
      {"\x1b[2~", KeyKind::insert},
      {"\x1b[3~", KeyKind::del},
      // Backspace as DEL and as BS; Enter as CR, LF and the keypad's in application mode
      {"\x7f", KeyKind::backspace},
      {"\x08", KeyKind::backspace},
      {"\r", KeyKind::enter},
      {"\n", KeyKind::enter},
      {"\x1bOM", KeyKind::enter},
      // Ctrl-C
      {"\x03", KeyKind::breakKey},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(std::vector<Key>{named(c.expected)}, decodeAll(c.bytes))
        << "after ESC: " << (c.bytes[0] == '\x1b' ? c.bytes + 1 : c.bytes);
  }
}

TEST(KeyDecoder, IgnoresUnknownSequencesAndControlBytes) {
  const char* kIgnored[] = {
      "\x1b[A",                        // cursor up
      "\x1b[B",                        // cursor down
      "\x1b[5~",                       // Page Up
      "\x1b[1;5D",                     // Ctrl-Left
      "\x1bOP",                        // F1
      "\x1b[15~",                      // F5
      "\x1b[200~",                     // the start of a bracketed paste
      "\x01\x04\x1a",                  // Ctrl-A, Ctrl-D, Ctrl-Z
      "\x1b[1111111111111111111111~",  // too long to be a key
  };
  for (const char* bytes : kIgnored) {
    EXPECT_TRUE(decodeAll(bytes).empty()) << "after ESC: " << bytes + 1;
  }
  // Bytes after an ignored sequence are keys again.
  EXPECT_EQ((std::vector<Key>{typed('a')}), decodeAll("\x1b[6~a"));
}

TEST(KeyDecoder, TakesTypedBytesAsTheTerminalSendsThem) {
  // A tab is a character of the answer; UTF-8 stays two bytes.
  EXPECT_EQ((std::vector<Key>{typed('y'), typed('\t')}), decodeAll("y\t"));
  EXPECT_EQ((std::vector<Key>{typed('\xc3'), typed('\xa9')}), decodeAll("\xc3\xa9"));
  EXPECT_EQ((std::vector<Key>{typed(' '), typed('~')}), decodeAll(" ~"));
}

TEST(KeyDecoder, CarriageReturnAndLineFeedAreOneEnter) {
  EXPECT_EQ(
      (std::vector<Key>{typed('y'), named(KeyKind::enter), typed('3'), named(KeyKind::enter)}),
      decodeAll("y\r\n3\r\n"));
  EXPECT_EQ((std::vector<Key>{named(KeyKind::enter), named(KeyKind::enter)}), decodeAll("\n\n"));
  EXPECT_EQ((std::vector<Key>{named(KeyKind::enter), named(KeyKind::enter)}), decodeAll("\r\r"));
}

TEST(KeyDecoder, LoneEscapeIsDecidedByTheWait) {
  KeyDecoder decoder;
  decoder.feed("\x1b", kStart);
  EXPECT_FALSE(decoder.hasKey());
  ASSERT_EQ(kStart + KeyDecoder::kEscapeWait, decoder.deadline());

  decoder.expire(kStart + KeyDecoder::kEscapeWait - Instant(1));
  EXPECT_FALSE(decoder.hasKey());
  decoder.expire(kStart + KeyDecoder::kEscapeWait);
  EXPECT_EQ(named(KeyKind::escape), decoder.takeKey());
  EXPECT_FALSE(decoder.deadline());
}

TEST(KeyDecoder, SequenceSplitAcrossReadsIsOneKey) {
  KeyDecoder decoder;
  decoder.feed("\x1b", kStart);
  decoder.feed("[", kStart + Instant(10'000));
  decoder.feed("3~", kStart + Instant(20'000));
  EXPECT_EQ(named(KeyKind::del), decoder.takeKey());
  EXPECT_FALSE(decoder.hasKey());
}

TEST(KeyDecoder, EscapeThenALateByteAreTwoKeys) {
  KeyDecoder decoder;
  decoder.feed("\x1b", kStart);
  decoder.feed("[", kStart + KeyDecoder::kEscapeWait);
  EXPECT_EQ(named(KeyKind::escape), decoder.takeKey());
  EXPECT_EQ(typed('['), decoder.takeKey());

  // Esc followed at once by a byte that starts no sequence: Esc, then the byte.
  EXPECT_EQ((std::vector<Key>{named(KeyKind::escape), typed('x')}), decodeAll("\x1bx"));
  EXPECT_EQ((std::vector<Key>{named(KeyKind::escape)}), decodeAll("\x1b\x1b[Z"));
}

TEST(KeyDecoder, HalfSequenceCutOffByTheWaitIsDropped) {
  KeyDecoder decoder;
  decoder.feed("\x1b[2", kStart);
  decoder.expire(kStart + KeyDecoder::kEscapeWait);
  EXPECT_FALSE(decoder.hasKey());
  decoder.feed("a", kStart + KeyDecoder::kEscapeWait);
  EXPECT_EQ(typed('a'), decoder.takeKey());
}

}  // namespace
}  // namespace qv
