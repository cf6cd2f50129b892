#pragma once

#include <windows.h>

#include <string>

namespace qv::platform::windows {

// Turns the console's key events into the bytes a terminal sends for the same keys, so that
// one key decoder serves both: the cursor keys, Home, End, Ins, Del, Page Up and Down as
// ECMA-48 sequences, Backspace as DEL, Enter as CR, Esc as ESC, a typed character (Ctrl with
// a letter too) as its UTF-8 bytes. A key with Alt, or a cursor key with Shift or Ctrl, gives
// nothing, as its sequence on a terminal means nothing to the decoder; so do key releases
// and keys without a character (Shift alone, F1). AltGr (Ctrl and Alt together) types its
// character, and a character composed with Alt and the keypad arrives when Alt is let go.
class KeyTranslator {
 public:
  std::string bytesOf(const KEY_EVENT_RECORD& key);

 private:
  // The first half of a character beyond U+FFFF, until the second half comes.
  wchar_t highSurrogate_ = 0;
  std::string characterBytes(wchar_t unit);
};

}  // namespace qv::platform::windows
