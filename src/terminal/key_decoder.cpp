#include "terminal/key_decoder.h"

namespace qv {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::size_t kLongestParameters = 16;

// CSI n ~ as sent by xterm, the Linux console, rxvt and screen-like terminals: 1 and 7 are
// Home, 4 and 8 End (rxvt and the VT220 keypad send the other of each pair).
std::optional<KeyKind> tildeKey(const std::string& parameters) {
  if (parameters == "1" || parameters == "7") {
    return KeyKind::home;
  }
  if (parameters == "4" || parameters == "8") {
    return KeyKind::end;
  }
  if (parameters == "2") {
    return KeyKind::insert;
  }
  if (parameters == "3") {
    return KeyKind::del;
  }
  return std::nullopt;
}

// The final byte of CSI or SS3 for the cursor keys and Home/End (normal and application
// cursor mode send the same finals).
std::optional<KeyKind> cursorKey(std::uint8_t finalByte) {
  switch (finalByte) {
    case 'C':
      return KeyKind::right;
    case 'D':
      return KeyKind::left;
    case 'H':
      return KeyKind::home;
    case 'F':
      return KeyKind::end;
    default:
      return std::nullopt;
  }
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, Instant now) {
  for (const char byte : bytes) {
    feedByte(static_cast<std::uint8_t>(byte), now);
  }
}

void KeyDecoder::expire(Instant now) {
  if (state_ == State::ground || now - escapeSince_ < kEscapeWait) {
    return;
  }
  if (state_ == State::escape) {
    emit(KeyKind::escape);
  }
  // A sequence cut off half way is dropped: its bytes are no key.
  state_ = State::ground;
}

std::optional<Instant> KeyDecoder::deadline() const {
  if (state_ == State::ground) {
    return std::nullopt;
  }
  return escapeSince_ + kEscapeWait;
}

std::optional<Key> KeyDecoder::takeKey() {
  if (keys_.empty()) {
    return std::nullopt;
  }
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void KeyDecoder::discard() {
  keys_.clear();
  state_ = State::ground;
}

void KeyDecoder::feedByte(std::uint8_t byte, Instant now) {
  if (state_ != State::ground && now - escapeSince_ >= kEscapeWait) {
    expire(now);
  }
  switch (state_) {
    case State::ground:
      if (byte == kEsc) {
        afterCarriageReturn_ = false;
        state_ = State::escape;
        escapeSince_ = now;
        return;
      }
      ground(byte);
      return;
    case State::escape:
      if (byte == '[') {
        state_ = State::csi;
        parameters_.clear();
        sequenceTooLong_ = false;
        return;
      }
      if (byte == 'O') {
        state_ = State::ss3;
        return;
      }
      // Esc followed by anything else is the Esc key, and the byte counts on its own.
      emit(KeyKind::escape);
      state_ = State::ground;
      feedByte(byte, now);
      return;
    case State::csi:
      if (byte >= 0x20 && byte <= 0x3F) {
        if (parameters_.size() < kLongestParameters) {
          parameters_ += static_cast<char>(byte);
        } else {
          sequenceTooLong_ = true;
        }
        return;
      }
      state_ = State::ground;
      if (byte >= 0x40 && byte <= 0x7E) {
        finishCsi(byte);
      }
      // Any other byte breaks the sequence off; it is dropped with it.
      return;
    case State::ss3:
      state_ = State::ground;
      finishSs3(byte);
      return;
  }
}

void KeyDecoder::ground(std::uint8_t byte) {
  const bool followsCarriageReturn = afterCarriageReturn_;
  afterCarriageReturn_ = byte == '\r';
  switch (byte) {
    case '\r':
      emit(KeyKind::enter);
      return;
    case '\n':
      // CR LF, as some terminals and pastes send, is one Enter.
      if (!followsCarriageReturn) {
        emit(KeyKind::enter);
      }
      return;
    case 0x7F:
    case 0x08:
      emit(KeyKind::backspace);
      return;
    case 0x03:
      emit(KeyKind::breakKey);
      return;
    case '\t':
      emit(KeyKind::character, byte);
      return;
    default:
      break;
  }
  // Other control bytes are keys without a meaning here (Ctrl-A, Ctrl-Z, ...).
  if (byte >= 0x20) {
    emit(KeyKind::character, byte);
  }
}

void KeyDecoder::finishCsi(std::uint8_t finalByte) {
  if (sequenceTooLong_) {
    return;
  }
  std::optional<KeyKind> kind;
  if (finalByte == '~') {
    kind = tildeKey(parameters_);
  } else if (parameters_.empty() || parameters_ == "1") {
    // CSI 1 H and friends carry a modifier parameter of 1, that is none.
    kind = cursorKey(finalByte);
  }
  if (kind) {
    emit(*kind);
  }
}

void KeyDecoder::finishSs3(std::uint8_t finalByte) {
  if (finalByte == 'M') {
    // Enter on the keypad in application mode.
    emit(KeyKind::enter);
    return;
  }
  if (const std::optional<KeyKind> kind = cursorKey(finalByte)) {
    emit(*kind);
  }
}

}  // namespace qv
