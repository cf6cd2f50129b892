// The console's key events become the bytes a terminal sends, which the key decoder reads.
#include "platform/windows/console_keys.h"

#include <gtest/gtest.h>

#include "terminal/key_decoder.h"

namespace qv::platform::windows {
namespace {

// Synthetic console key events run through KeyTranslator, and the bytes that come out are compared
// with what a terminal would send. The table test takes keys one at a time, each with a new
// translator. The other two tests keep one translator across events: one sends the halves of a
// surrogate pair, the other passes each key's bytes on to a KeyDecoder and then takes the decoded
// keys in typing order.
KEY_EVENT_RECORD keyEvent(WORD virtualKey, wchar_t character, DWORD controls = 0, bool down = true,
                          WORD repeats = 1) {
  // Zeroing the record leaves the scan code at 0, so the results expected here cannot depend on
  // it.
  KEY_EVENT_RECORD key{};
  key.bKeyDown = down ? TRUE : FALSE;
  key.wRepeatCount = repeats;
  key.wVirtualKeyCode = virtualKey;
  key.uChar.UnicodeChar = character;
  key.dwControlKeyState = controls;
  return key;
}

TEST(ConsoleKeys, EachKeyGivesTheBytesOfItsTerminalSequence) {
  struct {
    const char* what;
    KEY_EVENT_RECORD key;
    // Empty where the event must give nothing, as for Alt-x, a modified arrow or a released key.
    // Two cases look like exceptions: AltGr arrives as right Alt with left Ctrl and still gives
    // its character, and the release of Alt delivers a character composed on the keypad.
    std::string bytes;
  } kCases[] = {
      {"left", keyEvent(VK_LEFT, 0, ENHANCED_KEY), "\x1b[D"},
      {"right", keyEvent(VK_RIGHT, 0, ENHANCED_KEY), "\x1b[C"},
      {"up", keyEvent(VK_UP, 0), "\x1b[A"},
      {"down", keyEvent(VK_DOWN, 0), "\x1b[B"},
      {"home", keyEvent(VK_HOME, 0), "\x1b[H"},
      {"end", keyEvent(VK_END, 0), "\x1b[F"},
      {"ins", keyEvent(VK_INSERT, 0), "\x1b[2~"},
      {"del", keyEvent(VK_DELETE, 0), "\x1b[3~"},
      {"page up", keyEvent(VK_PRIOR, 0), "\x1b[5~"},
      {"backspace", keyEvent(VK_BACK, L'\b'), "\x7f"},
      {"enter", keyEvent(VK_RETURN, L'\r'), "\r"},
      {"esc", keyEvent(VK_ESCAPE, 0x1b), "\x1b"},
      {"letter", keyEvent('A', L'a'), "a"},
      {"shifted letter", keyEvent('A', L'A', SHIFT_PRESSED), "A"},
      {"e acute", keyEvent(0, L'\u00E9'), "\xC3\xA9"},
      {"box corner", keyEvent(0, L'\u2554'), "\xE2\x95\x94"},
      {"Ctrl-C", keyEvent('C', 0x03, LEFT_CTRL_PRESSED), "\x03"},
      {"Ctrl-A (readline: home)", keyEvent('A', 0x01, RIGHT_CTRL_PRESSED), "\x01"},
      {"Ctrl-H", keyEvent('H', 0x08, LEFT_CTRL_PRESSED), "\x08"},
      {"Ctrl-Backspace", keyEvent(VK_BACK, 0x7f, LEFT_CTRL_PRESSED), "\x7f"},
      {"AltGr @", keyEvent('Q', L'@', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED), "@"},
      {"repeated", keyEvent('X', L'x', 0, true, 3), "xxx"},
      {"Alt-x", keyEvent('X', L'x', LEFT_ALT_PRESSED), ""},
      {"Alt-left", keyEvent(VK_LEFT, 0, LEFT_ALT_PRESSED), ""},
      {"Ctrl-left", keyEvent(VK_LEFT, 0, LEFT_CTRL_PRESSED), ""},
      {"Shift-home", keyEvent(VK_HOME, 0, SHIFT_PRESSED), ""},
      {"Shift alone", keyEvent(VK_SHIFT, 0, SHIFT_PRESSED), ""},
      {"F1", keyEvent(VK_F1, 0), ""},
      {"a key let go", keyEvent('A', L'a', 0, false), ""},
      {"Alt let go after Alt+0233", keyEvent(VK_MENU, L'\u00E9', 0, false), "\xC3\xA9"},
  };
  for (const auto& c : kCases) {
    // A new translator for each case, so nothing remembered from one event can change the next
    // result.
    KeyTranslator translator;
    EXPECT_EQ(c.bytes, translator.bytesOf(c.key)) << c.what;
  }
}

TEST(ConsoleKeys, ACharacterBeyondTheBmpComesInTwoEvents) {
  KeyTranslator translator;
  // The first half gives no bytes yet but must be remembered. D83D and DE00 combine as 0x10000 +
  // (0x3D << 10) + 0x200 = 0x1F600, which is F0 9F 98 80 in UTF-8.
  EXPECT_EQ("", translator.bytesOf(keyEvent(0, L'\xD83D')));
  EXPECT_EQ("\xF0\x9F\x98\x80", translator.bytesOf(keyEvent(0, L'\xDE00')));
  // A second half alone is dropped.
  EXPECT_EQ("", translator.bytesOf(keyEvent(0, L'\xDE00')));
}

// Through the decoder the line editor reads: the same keys as on a terminal.
TEST(ConsoleKeys, TheDecoderReadsTheTranslatedKeys) {
  KeyTranslator translator;
  KeyDecoder decoder;
  const KEY_EVENT_RECORD typed[] = {
      keyEvent('A', L'a'),        keyEvent(VK_LEFT, 0),
      keyEvent(VK_HOME, 0),       keyEvent(VK_INSERT, 0),
      keyEvent(VK_DELETE, 0),     keyEvent(0, L'\u00E9'),
      keyEvent(0, L'\u2554'),     keyEvent(0, L'\u20AC'),
      keyEvent(VK_BACK, L'\b'),   keyEvent('C', 0x03, LEFT_CTRL_PRESSED),
      keyEvent(VK_RETURN, L'\r'),
  };
  for (const KEY_EVENT_RECORD& key : typed) {
    // Every feed carries the same instant, so no time passes between keys as far as the decoder is
    // told.
    decoder.feed(translator.bytesOf(key), Instant{});
  }
  // One entry for each typed key, in order. Characters come back as their CP437 bytes: é as 0x82
  // and the box corner as 0xC9. The euro sign has no place in CP437, so it is refused, yet still
  // takes its turn in the queue.
  const Key kExpected[] = {
      {KeyKind::character, 'a'},  {KeyKind::left, 0},    {KeyKind::home, 0},
      {KeyKind::insert, 0},       {KeyKind::del, 0},     {KeyKind::character, 0x82},
      {KeyKind::character, 0xC9}, {KeyKind::refused, 0}, {KeyKind::backspace, 0},
      {KeyKind::breakKey, 0},     {KeyKind::enter, 0},
  };
  for (const Key& expected : kExpected) {
    const std::optional<Key> key = decoder.takeKey();
    // Stops the test here if keys run out, since the next lines dereference the optional.
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(expected.kind, key->kind);
    EXPECT_EQ(expected.byte, key->byte);
  }
  // A leftover key would mean that some sequence was split into more than one key.
  EXPECT_FALSE(decoder.takeKey());
}

}  // namespace
}  // namespace qv::platform::windows
