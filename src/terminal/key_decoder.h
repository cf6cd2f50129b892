#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "console/console_clock.h"

namespace qv {

// A key as the line editor sees it; a character key carries its byte (a PC character).
enum class KeyKind {
  character,
  enter,
  backspace,
  del,
  insert,
  left,
  right,
  home,
  end,
  escape,
  clearToStart,      // Ctrl-U
  clearToEnd,        // Ctrl-K
  deleteWordBefore,  // Ctrl-W
  redraw,            // Ctrl-L: the prompt's row drawn again
  breakKey,
  suspend,  // Ctrl-Z: stop the program as a shell's job
  refused,  // a character the answer cannot hold (none of the PC characters): the bell
};

struct Key {
  KeyKind kind = KeyKind::character;
  std::uint8_t byte = 0;
  friend bool operator==(const Key&, const Key&) = default;
};

// Turns the bytes a terminal sends into keys, by the grammar of ECMA-48 input rather than by
// a list of known sequences:
//   ESC [ P... I... F   CSI: parameter bytes 0x30..0x3F, intermediates 0x20..0x2F, a final
//                       byte 0x40..0x7E; it runs to its final byte however long the terminal
//                       or the link takes, up to kLongestSequence bytes, after which it is
//                       dropped whole, its final byte included. ESC [ [ x is a Linux console
//                       function key; ESC [ P... $ rxvt's shifted key, ended by its $.
//   ESC O P... F        SS3, the same shape: cursor keys and the keypad in application mode.
//   ESC x               Alt with a key (ESC and a printable byte or DEL at once): no key.
//                       ESC and a control byte at once: the control byte's key (Enter, the
//                       break) alone.
//   ESC ESC [ ...  ESC ESC O ...
//                       Alt with a key whose sequence follows the first ESC within kEscapeWait
//                       (urxvt's Alt+Left is ESC ESC [ D): no key, however the rest of the
//                       sequence is split later. ESC ESC with nothing after them within
//                       kEscapeWait are two Esc keys; ESC ESC and any other byte are the Esc
//                       key, then the second ESC with that byte.
//   ESC                 alone for kEscapeWait: the Esc key. An ESC inside a sequence starts a
//                       sequence afresh.
//   ESC [ P  ESC [ 4 h  Delete and Insert as st sends them outside the keypad's transmit mode.
//   Ctrl-A, -E, -B, -F, -D
//                       readline's Home, End, left, right and Del; Ctrl-U, Ctrl-K, Ctrl-W and
//                       Ctrl-L their own keys. Ctrl-H is Backspace. Tab, like every other
//                       control byte without a key here, gives none: a tab is never meant
//                       as part of a name typed at a terminal.
//   UTF-8               a lead byte collects its continuation bytes; the character becomes its
//                       PC character 128..255 where there is one, else a refused key. An
//                       invalid byte or a wait of kEscapeWait ends the collection: the bytes
//                       are then PC characters of their own, as a byte that is no UTF-8 is.
// Parameters are read as numbers: a modifier (the second parameter) other than 1 makes a key
// without a meaning here. Unknown sequences give no key, whole, and no control byte ever
// becomes a character of an answer, so no escape byte reaches an answer.
class KeyDecoder {
 public:
  static constexpr Duration kEscapeWait = std::chrono::milliseconds(100);
  // Bytes after ESC [ or ESC O; no key a terminal sends comes near it.
  static constexpr std::size_t kLongestSequence = 32;

  void feed(std::string_view bytes, Instant now);
  // Decides what has waited long enough: a lone Esc, a UTF-8 character cut short.
  void expire(Instant now);
  // When a pending Esc or UTF-8 character will be decided, if one is pending.
  std::optional<Instant> deadline() const;

  // The next decoded key, oldest first.
  std::optional<Key> takeKey();
  bool hasKey() const { return !keys_.empty(); }
  // Whether the bytes so far end inside a key: an ESC, a sequence or a UTF-8 character begun.
  bool isWithinKey() const { return state_ != State::ground; }
  // Forgets every key decoded and every sequence begun.
  void discard();

 private:
  enum class State { ground, escape, altEscape, csi, ss3, linuxFunction, overlong, utf8 };

  void feedByte(std::uint8_t byte, Instant now);
  void ground(std::uint8_t byte, Instant now);
  void sequenceByte(std::uint8_t byte, Instant now);
  void utf8Byte(std::uint8_t byte, Instant now);
  void startSequence(std::uint8_t introducer, bool withAlt);
  void finishSequence(bool isSs3, std::uint8_t finalByte);
  void giveUpUtf8();
  void emit(KeyKind kind, std::uint8_t byte = 0) { keys_.push_back(Key{kind, byte}); }

  State state_ = State::ground;
  std::string sequence_;  // parameter and intermediate bytes of CSI or SS3
  std::size_t sequenceLength_ = 0;
  bool sequenceWithAlt_ = false;  // behind a further ESC: Alt with the key, no key
  std::string utf8_;              // the bytes of a UTF-8 character so far
  std::size_t utf8Needed_ = 0;
  char32_t codePoint_ = 0;
  Instant since_{};
  bool afterCarriageReturn_ = false;
  std::deque<Key> keys_;
};

}  // namespace qv
