#include "terminal/key_decoder.h"

#include <vector>

#include "base/cp437.h"

namespace qv {
namespace {

constexpr std::uint8_t kEsc = 0x1B;

bool isFinalByte(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }
bool isSequenceByte(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x3F; }

// The numbers of a sequence's parameters (0 where one is left out), or nothing when the
// sequence has a private marker, an intermediate byte or a sub-parameter: no editing key.
std::optional<std::vector<int>> parametersOf(const std::string& sequence) {
  std::vector<int> numbers{0};
  for (const char c : sequence) {
    if (c == ';') {
      numbers.push_back(0);
    } else if (c >= '0' && c <= '9') {
      // Capped: a key's numbers are small, and a long run must not overflow.
      numbers.back() = numbers.back() < 1000 ? numbers.back() * 10 + (c - '0') : 1000;
    } else {
      return std::nullopt;
    }
  }
  return numbers;
}

// Whether the parameters from index `first` on say "no modifier": left out, or 1.
bool unmodified(const std::vector<int>& numbers, std::size_t first) {
  for (std::size_t i = first; i < numbers.size(); ++i) {
    if (numbers[i] > 1) {
      return false;
    }
  }
  return true;
}

// CSI n ~ as sent by xterm, the Linux console, rxvt and screen-like terminals: 1 and 7 are
// Home, 4 and 8 End (rxvt and the VT220 keypad send the other of each pair).
std::optional<KeyKind> tildeKey(int number) {
  switch (number) {
    case 1:
    case 7:
      return KeyKind::home;
    case 4:
    case 8:
      return KeyKind::end;
    case 2:
      return KeyKind::insert;
    case 3:
      return KeyKind::del;
    default:
      return std::nullopt;
  }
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

// The character of a keypad key in application mode (SS3 p..y, n, k, m, j, o, l, X).
std::optional<std::uint8_t> keypadCharacter(std::uint8_t finalByte) {
  if (finalByte >= 'p' && finalByte <= 'y') {
    return static_cast<std::uint8_t>('0' + (finalByte - 'p'));
  }
  switch (finalByte) {
    case 'n':
      return '.';
    case 'k':
      return '+';
    case 'm':
      return '-';
    case 'j':
      return '*';
    case 'o':
      return '/';
    case 'l':
      return ',';
    case 'X':
      return '=';
    default:
      return std::nullopt;
  }
}

// How many continuation bytes a UTF-8 lead byte wants (0: not a lead byte), and the range
// its first continuation byte must lie in, which rules out overlong forms, surrogates and
// code points beyond U+10FFFF.
struct Utf8Lead {
  std::size_t continuations = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
};

Utf8Lead utf8Lead(std::uint8_t byte) {
  if (byte >= 0xC2 && byte <= 0xDF) {
    return {1};
  }
  if (byte == 0xE0) {
    return {2, 0xA0, 0xBF};
  }
  if (byte == 0xED) {
    return {2, 0x80, 0x9F};
  }
  if (byte >= 0xE1 && byte <= 0xEF) {
    return {2};
  }
  if (byte == 0xF0) {
    return {3, 0x90, 0xBF};
  }
  if (byte >= 0xF1 && byte <= 0xF3) {
    return {3};
  }
  if (byte == 0xF4) {
    return {3, 0x80, 0x8F};
  }
  return {0};
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, Instant now) {
  for (const char byte : bytes) {
    feedByte(static_cast<std::uint8_t>(byte), now);
  }
}

void KeyDecoder::expire(Instant now) {
  if (!deadline() || now < *deadline()) {
    return;
  }
  if (state_ == State::escape) {
    emit(KeyKind::escape);
    state_ = State::ground;
  } else if (state_ == State::altEscape) {
    emit(KeyKind::escape);
    emit(KeyKind::escape);
    state_ = State::ground;
  } else {
    giveUpUtf8();
  }
}

std::optional<Instant> KeyDecoder::deadline() const {
  // A CSI or SS3 sequence begun waits for its final byte: only a lone Esc and a UTF-8
  // character are decided by the time.
  if (state_ == State::escape || state_ == State::altEscape || state_ == State::utf8) {
    return since_ + kEscapeWait;
  }
  return std::nullopt;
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
  utf8_.clear();
}

void KeyDecoder::feedByte(std::uint8_t byte, Instant now) {
  expire(now);
  switch (state_) {
    case State::ground:
      ground(byte, now);
      return;
    case State::escape:
      if (byte == '[' || byte == 'O') {
        startSequence(byte, false);
        return;
      }
      if (byte >= 0x20 && byte <= 0x7F) {
        // Alt with a key (Alt+x, Alt+Backspace): nothing the line editor does.
        state_ = State::ground;
        return;
      }
      if (byte == kEsc) {
        // Alt with a key that sends a sequence (urxvt), or two Esc keys: the byte after it,
        // within the wait, decides.
        state_ = State::altEscape;
        since_ = now;
        return;
      }
      // A control byte or a byte beyond ASCII counts on its own.
      state_ = State::ground;
      ground(byte, now);
      return;
    case State::altEscape:
      if (byte == '[' || byte == 'O') {
        startSequence(byte, true);
        return;
      }
      // No sequence: the first ESC was the Esc key, and the second begins afresh with this
      // byte (ESC ESC ESC is Esc and then ESC ESC again).
      emit(KeyKind::escape);
      state_ = State::escape;
      since_ = now;
      feedByte(byte, now);
      return;
    case State::csi:
    case State::ss3:
      sequenceByte(byte, now);
      return;
    case State::linuxFunction:
      state_ = State::ground;
      if (!isFinalByte(byte)) {
        ground(byte, now);
      }
      return;
    case State::overlong:
      if (isSequenceByte(byte)) {
        return;
      }
      state_ = State::ground;
      if (!isFinalByte(byte)) {
        ground(byte, now);
      }
      return;
    case State::utf8:
      utf8Byte(byte, now);
      return;
  }
}

void KeyDecoder::ground(std::uint8_t byte, Instant now) {
  const bool followsCarriageReturn = afterCarriageReturn_;
  afterCarriageReturn_ = byte == '\r';
  if (byte >= 0x80) {
    const Utf8Lead lead = utf8Lead(byte);
    if (lead.continuations == 0) {
      // No UTF-8: the byte is the PC character of that byte.
      emit(KeyKind::character, byte);
      return;
    }
    state_ = State::utf8;
    utf8_.assign(1, static_cast<char>(byte));
    utf8Needed_ = lead.continuations;
    codePoint_ = byte & (0x3FU >> lead.continuations);
    since_ = now;
    return;
  }
  switch (byte) {
    case kEsc:
      state_ = State::escape;
      since_ = now;
      return;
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
    case 0x1A:
      emit(KeyKind::suspend);
      return;
    // readline's keys, as a shell's user types them.
    case 0x01:
      emit(KeyKind::home);
      return;
    case 0x05:
      emit(KeyKind::end);
      return;
    case 0x02:
      emit(KeyKind::left);
      return;
    case 0x06:
      emit(KeyKind::right);
      return;
    case 0x04:
      emit(KeyKind::del);
      return;
    case 0x15:
      emit(KeyKind::clearToStart);
      return;
    case 0x0B:
      emit(KeyKind::clearToEnd);
      return;
    case 0x17:
      emit(KeyKind::deleteWordBefore);
      return;
    case 0x0C:
      emit(KeyKind::redraw);
      return;
    default:
      break;
  }
  // Other control bytes are keys without a meaning here (Ctrl-G, Ctrl-N, ...).
  if (byte >= 0x20) {
    emit(KeyKind::character, byte);
  }
}

void KeyDecoder::startSequence(std::uint8_t introducer, bool withAlt) {
  state_ = introducer == '[' ? State::csi : State::ss3;
  sequence_.clear();
  sequenceLength_ = 0;
  sequenceWithAlt_ = withAlt;
}

void KeyDecoder::sequenceByte(std::uint8_t byte, Instant now) {
  if (state_ == State::csi && sequenceLength_ == 0 && byte == '[') {
    state_ = State::linuxFunction;
    return;
  }
  if (state_ == State::csi && byte == '$' && sequenceLength_ > 0) {
    // rxvt ends its shifted Home, End, Insert and Del with $ (ESC [ 7 $): taken as an
    // intermediate, it would swallow the key typed next as its final byte. No answer a
    // terminal gives here has a $ either, as none is asked for.
    state_ = State::ground;
    return;
  }
  if (isSequenceByte(byte)) {
    if (++sequenceLength_ > kLongestSequence) {
      // No key is this long: the rest of the sequence is dropped up to its final byte, so that
      // none of it is typed; what follows counts again.
      state_ = State::overlong;
      return;
    }
    sequence_ += static_cast<char>(byte);
    return;
  }
  const bool isSs3 = state_ == State::ss3;
  state_ = State::ground;
  if (isFinalByte(byte)) {
    finishSequence(isSs3, byte);
    return;
  }
  // A control byte (ESC, Enter, Ctrl-C ...) or a byte beyond ASCII breaks the sequence off;
  // it counts on its own.
  ground(byte, now);
}

void KeyDecoder::finishSequence(bool isSs3, std::uint8_t finalByte) {
  const std::optional<std::vector<int>> numbers = parametersOf(sequence_);
  if (!numbers || sequenceWithAlt_) {
    return;
  }
  if (finalByte == '~') {
    if (!isSs3 && numbers->size() <= 2 && unmodified(*numbers, 1)) {
      if (const std::optional<KeyKind> kind = tildeKey((*numbers)[0])) {
        emit(*kind);
      }
    }
    return;
  }
  // st outside the keypad's transmit mode: Delete is CSI P, Insert CSI 4 h.
  if (!isSs3 && finalByte == 'P' && sequence_.empty()) {
    emit(KeyKind::del);
    return;
  }
  if (!isSs3 && finalByte == 'h' && sequence_ == "4") {
    emit(KeyKind::insert);
    return;
  }
  // CSI 1 H, CSI 1 ; 1 D and friends carry a modifier of 1, that is none; any other
  // modifier (Ctrl-Left, Shift-F1 as SS3 2 P) makes a key that means nothing here.
  if (!unmodified(*numbers, 0)) {
    return;
  }
  if (const std::optional<KeyKind> kind = cursorKey(finalByte)) {
    emit(*kind);
    return;
  }
  if (!isSs3) {
    return;
  }
  // The keypad in application mode: Enter, and the characters of its other keys.
  if (finalByte == 'M') {
    emit(KeyKind::enter);
  } else if (const std::optional<std::uint8_t> character = keypadCharacter(finalByte)) {
    emit(KeyKind::character, *character);
  }
}

void KeyDecoder::utf8Byte(std::uint8_t byte, Instant now) {
  const Utf8Lead lead = utf8Lead(static_cast<std::uint8_t>(utf8_[0]));
  const bool first = utf8_.size() == 1;
  const std::uint8_t low = first ? lead.low : std::uint8_t{0x80};
  const std::uint8_t high = first ? lead.high : std::uint8_t{0xBF};
  if (byte < low || byte > high) {
    giveUpUtf8();
    ground(byte, now);
    return;
  }
  utf8_ += static_cast<char>(byte);
  codePoint_ = (codePoint_ << 6) | (byte & 0x3FU);
  if (--utf8Needed_ > 0) {
    return;
  }
  state_ = State::ground;
  utf8_.clear();
  if (const std::optional<std::uint8_t> pc = upperByteOf(codePoint_)) {
    emit(KeyKind::character, *pc);
  } else {
    emit(KeyKind::refused);
  }
}

void KeyDecoder::giveUpUtf8() {
  if (state_ != State::utf8) {
    return;
  }
  state_ = State::ground;
  for (const char byte : utf8_) {
    emit(KeyKind::character, static_cast<std::uint8_t>(byte));
  }
  utf8_.clear();
}

}  // namespace qv
