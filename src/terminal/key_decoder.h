#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "console/console_clock.h"

namespace qv {

// A key as the line editor sees it; a character key carries its byte.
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
  breakKey,
};

struct Key {
  KeyKind kind = KeyKind::character;
  std::uint8_t byte = 0;
  friend bool operator==(const Key&, const Key&) = default;
};

// Turns the bytes a terminal sends into keys. It is told the time with each byte, so that a
// lone Esc is told from the start of an escape sequence by a short wait: an Esc with nothing
// after it for kEscapeWait is the Esc key. Unknown sequences and other control bytes give no
// key, so no escape byte ever reaches an answer.
class KeyDecoder {
 public:
  static constexpr Instant kEscapeWait = std::chrono::milliseconds(100);

  void feed(std::string_view bytes, Instant now);
  // Decides a sequence that has waited long enough (a lone Esc becomes the Esc key).
  void expire(Instant now);
  // When a pending Esc will be decided, if one is pending.
  std::optional<Instant> deadline() const;

  // The next decoded key, oldest first.
  std::optional<Key> takeKey();
  bool hasKey() const { return !keys_.empty(); }
  // Forgets every key decoded and every sequence begun.
  void discard();

 private:
  enum class State { ground, escape, csi, ss3 };

  void feedByte(std::uint8_t byte, Instant now);
  void ground(std::uint8_t byte);
  void finishCsi(std::uint8_t finalByte);
  void finishSs3(std::uint8_t finalByte);
  void emit(KeyKind kind, std::uint8_t byte = 0) { keys_.push_back(Key{kind, byte}); }

  State state_ = State::ground;
  std::string parameters_;
  bool sequenceTooLong_ = false;
  Instant escapeSince_{};
  bool afterCarriageReturn_ = false;
  std::deque<Key> keys_;
};

}  // namespace qv
