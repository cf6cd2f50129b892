/*
 * Turns a console key event into terminal bytes in two steps. A table looked up by virtual key
 * comes first; where it yields nothing, the event's UTF-16 unit is encoded as UTF-8. The only
 * state kept between events is a high surrogate waiting for its other half, so one translator must
 * see the events in the order they came.
 */
#include "platform/windows/console_keys.h"

#include <string_view>

namespace qv::platform::windows {
namespace {

struct KeySequence {
  WORD virtualKey;
  std::string_view bytes;
};

// The keys whose bytes do not come from a character.
constexpr KeySequence kKeySequences[] = {
    {VK_UP, "\x1b[A"},     {VK_DOWN, "\x1b[B"},  {VK_RIGHT, "\x1b[C"},   {VK_LEFT, "\x1b[D"},
    {VK_HOME, "\x1b[H"},   {VK_END, "\x1b[F"},   {VK_INSERT, "\x1b[2~"}, {VK_DELETE, "\x1b[3~"},
    {VK_PRIOR, "\x1b[5~"}, {VK_NEXT, "\x1b[6~"}, {VK_BACK, "\x7f"},      {VK_RETURN, "\r"},
    {VK_ESCAPE, "\x1b"},
};

constexpr DWORD kAlt = LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED;
constexpr DWORD kCtrl = LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;

// The lead byte carries the length and the top bits, each later byte six more: U+20AC becomes E2
// 82 AC.
void appendUtf8(std::string& bytes, char32_t c) {
  if (c < 0x80) {
    bytes += static_cast<char>(c);
  } else if (c < 0x800) {
    bytes += static_cast<char>(0xC0 | (c >> 6));
    bytes += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    bytes += static_cast<char>(0xE0 | (c >> 12));
    bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    bytes += static_cast<char>(0xF0 | (c >> 18));
    bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string KeyTranslator::characterBytes(wchar_t unit) {
  std::string bytes;
  const auto code = static_cast<char32_t>(unit);
  if (code >= 0xD800 && code <= 0xDBFF) {
    highSurrogate_ = unit;
    return bytes;
  }
  if (code >= 0xDC00 && code <= 0xDFFF) {
    if (highSurrogate_ != 0) {
      const auto high = static_cast<char32_t>(highSurrogate_);
      // D83D then DE00: 0x10000 + (0x3D << 10) + 0x200 = U+1F600. A low half with no high half
      // waiting gives no bytes.
      appendUtf8(bytes, 0x10000 + ((high - 0xD800) << 10) + (code - 0xDC00));
    }
    highSurrogate_ = 0;
    return bytes;
  }
  // A high half still waiting is dropped here, so that it cannot pair with a later, unrelated low
  // half.
  highSurrogate_ = 0;
  appendUtf8(bytes, code);
  return bytes;
}

std::string KeyTranslator::bytesOf(const KEY_EVENT_RECORD& key) {
  const wchar_t character = key.uChar.UnicodeChar;
  if (!key.bKeyDown) {
    // Alt let go after a number typed on the keypad: the composed character.
    return key.wVirtualKeyCode == VK_MENU && character != 0 ? characterBytes(character) : "";
  }
  const DWORD controls = key.dwControlKeyState;
  const bool altGr = (controls & kAlt) != 0 && (controls & kCtrl) != 0;
  if ((controls & kAlt) != 0 && !(altGr && character != 0)) {
    return "";
  }
  std::string once;
  for (const KeySequence& sequence : kKeySequences) {
    if (sequence.virtualKey == key.wVirtualKeyCode) {
      const bool modified = (controls & (kCtrl | SHIFT_PRESSED)) != 0;
      // Backspace, Enter and Esc mean the same with Shift or Ctrl; a moved cursor does not.
      const bool editing = sequence.bytes.size() == 1;
      if (!modified || editing) {
        once = sequence.bytes;
      }
      break;
    }
  }
  // The range spans the cursor and editing keys: one refused above for its modifier must not come
  // back as a character.
  if (once.empty() && character != 0 &&
      !(key.wVirtualKeyCode >= VK_PRIOR && key.wVirtualKeyCode <= VK_DELETE)) {
    once = characterBytes(character);
  }
  std::string bytes;
  // A count of 0 still stands for one press.
  const WORD repeats = key.wRepeatCount == 0 ? 1 : key.wRepeatCount;
  for (WORD i = 0; i < repeats; ++i) {
    bytes += once;
  }
  return bytes;
}

}  // namespace qv::platform::windows
