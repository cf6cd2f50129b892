#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {

void PrintTo(const Key& key, std::ostream* out) {
  *out << "{kind " << static_cast<int>(key.kind) << ", byte " << static_cast<int>(key.byte) << "}";
}

namespace {

constexpr Instant kStart{Duration(5'000'000)};

// Bytes as they come from the terminal: chunks, each after a pause in milliseconds.
struct Chunk {
  int pauseMs;
  std::string bytes;
};

// Decodes the chunks, then lets every wait run out.
std::vector<Key> decode(const std::vector<Chunk>& chunks) {
  KeyDecoder decoder;
  Instant now = kStart;
  for (const Chunk& chunk : chunks) {
    now += std::chrono::milliseconds(chunk.pauseMs);
    decoder.expire(now);
    decoder.feed(chunk.bytes, now);
  }
  decoder.expire(now + KeyDecoder::kEscapeWait);
  std::vector<Key> keys;
  while (const std::optional<Key> key = decoder.takeKey()) {
    keys.push_back(*key);
  }
  return keys;
}

std::vector<Key> decodeAll(const std::string& bytes) { return decode({{0, bytes}}); }

Key named(KeyKind kind) { return Key{kind, 0}; }
Key typed(char byte) { return Key{KeyKind::character, static_cast<std::uint8_t>(byte)}; }

const Key kLeft = named(KeyKind::left);
const Key kEscape = named(KeyKind::escape);
const Key kEnter = named(KeyKind::enter);

std::string visible(const std::string& bytes) {
  std::string shown;
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte == 0x1B) {
      shown += "ESC ";
    } else if (byte < 0x20 || byte >= 0x7F) {
      shown += "\\x" + std::to_string(byte) + " ";
    } else {
      shown += std::string(1, c) + " ";
    }
  }
  return shown;
}

TEST(KeyDecoder, FoldsTerminalVariants) {
  struct {
    const char* bytes;
    KeyKind expected;
  } kCases[] = {
      // cursor keys, normal and application mode, and with a modifier of 1 (none)
      {"\x1b[D", KeyKind::left},
      {"\x1bOD", KeyKind::left},
      {"\x1b[1;1D", KeyKind::left},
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
      {"\x1b[3;1~", KeyKind::del},
      // Backspace as DEL and as BS; Enter as CR, LF and the keypad's in application mode
      {"\x7f", KeyKind::backspace},
      {"\x08", KeyKind::backspace},
      {"\r", KeyKind::enter},
      {"\n", KeyKind::enter},
      {"\x1bOM", KeyKind::enter},
      // Ctrl-C, Ctrl-Z
      {"\x03", KeyKind::breakKey},
      {"\x1a", KeyKind::suspend},
      // st outside the keypad's transmit mode
      {"\x1b[P", KeyKind::del},
      {"\x1b[4h", KeyKind::insert},
      // readline's keys
      {"\x01", KeyKind::home},
      {"\x05", KeyKind::end},
      {"\x02", KeyKind::left},
      {"\x06", KeyKind::right},
      {"\x04", KeyKind::del},
      {"\x15", KeyKind::clearToStart},
      {"\x0b", KeyKind::clearToEnd},
      {"\x17", KeyKind::deleteWordBefore},
      {"\x0c", KeyKind::redraw},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(std::vector<Key>{named(c.expected)}, decodeAll(c.bytes)) << visible(c.bytes);
  }
}

TEST(KeyDecoder, KeypadInApplicationModeGivesItsCharacters) {
  const std::string finals = "pqrstuvwxynkmjolX";
  const std::string characters = "0123456789.+-*/,=";
  for (std::size_t i = 0; i < finals.size(); ++i) {
    EXPECT_EQ(std::vector<Key>{typed(characters[i])}, decodeAll(std::string("\x1bO") + finals[i]))
        << "ESC O " << finals[i];
  }
}

TEST(KeyDecoder, IgnoresUnknownAndModifiedKeysWhole) {
  const char* kIgnored[] = {
      "\x1b[A",         // cursor up
      "\x1b[B",         // cursor down
      "\x1b[5~",        // Page Up
      "\x1b[1;5D",      // Ctrl-Left
      "\x1b[1;2C",      // Shift-Right
      "\x1b[3;5~",      // Ctrl-Del
      "\x1b[1;3H",      // Alt-Home
      "\x1bOP",         // F1
      "\x1bO2P",        // Shift-F1
      "\x1bO1;5D",      // Ctrl-Left as some terminals send it
      "\x1b[15~",       // F5
      "\x1b[[A",        // F1 .. F5 on the Linux console
      "\x1b[[E",        //
      "\x1b[200~",      // the start of a bracketed paste
      "\x1b[Z",         // Shift-Tab
      "\x1b[?1;2c",     // a device's answer
      "\x1b[27;5;13~",  // a modified Enter (modifyOtherKeys)
      "\x1b[13;5u",     // the same as CSI u
      "\x1b[ q",        // an intermediate byte
      "\x1b[7$",        // Shift-Home, Shift-End, Shift-Del as rxvt sends them: $ ends them
      "\x1b[8$",        //
      "\x1b[3$",        //
      "\x1bx",          // Alt+x
      "\x1b ",          // Alt+Space
      "\x1b\x7f",       // Alt+Backspace
      "\x1b\x31",       // Alt+1
      "\x1b\x1b[D",     // Alt+Left, Alt+Home, Alt+Delete, Alt+End as urxvt sends them
      "\x1b\x1b[7~",    //
      "\x1b\x1b[3~",    //
      "\x1b\x1b[8~",    //
      "\x1b\x1bOD",     // Alt+Left in application cursor mode
      "\x1b\x1b[P",     // Alt+Delete in st
      "\x1b[1P",        // no Delete with a parameter, no other mode than 4 set
      "\x1b[2h",        //
      "\x1b[?4h",       //
      "\x07\x0e\x1c",   // Ctrl-G, Ctrl-N, Ctrl-backslash
  };
  for (const char* bytes : kIgnored) {
    EXPECT_TRUE(decodeAll(bytes).empty()) << visible(bytes);
    // Bytes after an ignored key are keys again.
    EXPECT_EQ((std::vector<Key>{typed('a')}), decodeAll(std::string(bytes) + "a"))
        << visible(bytes);
  }
}

TEST(KeyDecoder, SequencesAcrossReadsAndPauses) {
  struct {
    const char* what;
    std::vector<Chunk> chunks;
    std::vector<Key> expected;
  } kCases[] = {
      {"a second ESC starts afresh", {{0, "\x1b[\x1b[D"}}, {kLeft}},
      {"a slow link splits an arrow", {{0, "\x1b["}, {150, "D"}}, {kLeft}},
      {"and splits it twice", {{0, "\x1b"}, {50, "[1;"}, {900, "1D"}}, {kLeft}},
      {"a Del in three reads", {{0, "\x1b"}, {10, "["}, {10, "3~"}}, {named(KeyKind::del)}},
      {"ESC with nothing after it for the wait", {{0, "\x1b"}, {100, "["}}, {kEscape, typed('[')}},
      {"Alt+End split",
       {{0, "\x1b"}, {60, "\x1b"}, {60, "["}, {500, "8~"}, {0, "a"}},
       {typed('a')}},
      {"two ESC alone are two Esc", {{0, "\x1b\x1b"}, {100, "a"}}, {kEscape, kEscape, typed('a')}},
      {"ESC ESC and a character",
       {{0,
         "\x1b\x1b"
         "ab"}},
       {kEscape, typed('b')}},
      {"ESC ESC and Enter", {{0, "\x1b\x1b\r"}}, {kEscape, kEnter}},
      {"three ESC and a key", {{0, "\x1b\x1b\x1b[D"}}, {kEscape}},
      {"ESC, a wait, then Alt+Left", {{0, "\x1b"}, {100, "\x1b\x1b[D"}}, {kEscape}},
      {"ESC ESC, a wait, then [",
       {{0, "\x1b\x1b"}, {100, "[D"}},
       {kEscape, kEscape, typed('['), typed('D')}},
      {"a keypad key split", {{0, "\x1bO"}, {500, "p"}}, {typed('0')}},
      {"Enter breaks a sequence off", {{0, "\x1b[1\r"}}, {kEnter}},
      {"Ctrl-C breaks a sequence off", {{0, "\x1b[1"}, {300, "\x03"}}, {named(KeyKind::breakKey)}},
      {"CR LF is one Enter", {{0, "y\r\n3\r\n"}}, {typed('y'), kEnter, typed('3'), kEnter}},
      {"LF LF are two", {{0, "\n\n"}}, {kEnter, kEnter}},
      {"CR CR are two", {{0, "\r\r"}}, {kEnter, kEnter}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.expected, decode(c.chunks)) << c.what;
  }
}

TEST(KeyDecoder, ASequenceTooLongIsDroppedAndWhatFollowsCounts) {
  const std::string tooLong = "\x1b[" + std::string(KeyDecoder::kLongestSequence + 20, '1') + ";5~";
  // Dropped whole: nothing of it is typed, its final byte neither.
  EXPECT_TRUE(decodeAll(tooLong).empty());
  EXPECT_EQ((std::vector<Key>{typed('a')}), decodeAll(tooLong + "a"));
  // A byte that cannot belong to a sequence ends it too, and counts as itself.
  EXPECT_EQ((std::vector<Key>{Key{KeyKind::enter}}), decodeAll(tooLong.substr(0, 40) + "\r"));
  const std::string longest = "\x1b[" + std::string(KeyDecoder::kLongestSequence, '1') + "~";
  EXPECT_TRUE(decodeAll(longest).empty());
}

TEST(KeyDecoder, LoneEscapeIsDecidedByTheWait) {
  KeyDecoder decoder;
  decoder.feed("\x1b", kStart);
  EXPECT_FALSE(decoder.hasKey());
  ASSERT_EQ(kStart + KeyDecoder::kEscapeWait, decoder.deadline());

  decoder.expire(kStart + KeyDecoder::kEscapeWait - Duration(1));
  EXPECT_FALSE(decoder.hasKey());
  decoder.expire(kStart + KeyDecoder::kEscapeWait);
  EXPECT_EQ(kEscape, decoder.takeKey());
  EXPECT_FALSE(decoder.deadline());

  // A sequence begun waits for its final byte without a deadline.
  decoder.feed("\x1b[", kStart);
  EXPECT_FALSE(decoder.deadline());
}

TEST(KeyDecoder, Utf8CharactersBecomePcCharactersOrAreRefused) {
  const Key refused = named(KeyKind::refused);
  struct {
    const char* what;
    std::vector<Chunk> chunks;
    std::vector<Key> expected;
  } kCases[] = {
      {"e acute", {{0, "\xc3\xa9"}}, {typed('\x82')}},
      {"u diaeresis", {{0, "\xc3\xbc"}}, {typed('\x81')}},
      {"pound sign", {{0, "\xc2\xa3"}}, {typed('\x9c')}},
      {"light shade", {{0, "\xe2\x96\x91"}}, {typed('\xb0')}},
      {"split across reads", {{0, "\xe2"}, {20, "\x96"}, {20, "\x91"}}, {typed('\xb0')}},
      {"a character CP437 lacks (euro sign)", {{0, "\xe2\x82\xac"}}, {refused}},
      {"a control-range glyph (smiley)", {{0, "\xe2\x98\xba"}}, {refused}},
      {"a 4-byte emoji", {{0, "\xf0\x9f\x98\x80"}}, {refused}},
      {"a lone Latin-1 e acute", {{0, "\xe9"}}, {typed('\xe9')}},
      {"a lone lead byte then ASCII", {{0, "\xc3x"}}, {typed('\xc3'), typed('x')}},
      {"a continuation byte alone", {{0, "\xa9"}}, {typed('\xa9')}},
      {"an overlong form", {{0, "\xc0\xaf"}}, {typed('\xc0'), typed('\xaf')}},
      {"an overlong three-byte form",
       {{0, "\xe0\x80\xaf"}},
       {typed('\xe0'), typed('\x80'), typed('\xaf')}},
      {"a surrogate", {{0, "\xed\xa0\x80"}}, {typed('\xed'), typed('\xa0'), typed('\x80')}},
      {"cut short by the wait", {{0, "\xc3"}, {100, "\xa9"}}, {typed('\xc3'), typed('\xa9')}},
      {"cut short by an arrow", {{0, "\xc3\x1b[D"}}, {typed('\xc3'), kLeft}},
      {"a tab and ASCII", {{0, "y\t ~"}}, {typed('y'), typed(' '), typed('~')}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.expected, decode(c.chunks)) << c.what;
  }
}

TEST(KeyDecoder, AUtf8CharacterBegunHasADeadline) {
  KeyDecoder decoder;
  decoder.feed("\xe2\x96", kStart);
  EXPECT_EQ(kStart + KeyDecoder::kEscapeWait, decoder.deadline());
  decoder.expire(kStart + KeyDecoder::kEscapeWait);
  EXPECT_EQ(typed('\xe2'), decoder.takeKey());
  EXPECT_EQ(typed('\x96'), decoder.takeKey());
  EXPECT_FALSE(decoder.deadline());
}

}  // namespace
}  // namespace qv
