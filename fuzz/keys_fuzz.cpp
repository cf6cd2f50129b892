// The key decoder and the line editor on arbitrary terminal bytes with arbitrary pauses
// between them. A byte 0xFF in the input is no key byte: the next byte is a pause in
// milliseconds. Checked: no escape or other control byte ever becomes a character of an
// answer; the line editor agrees with a plain model of the editing keys; an answer never
// grows beyond 255 characters; a pending Esc is always decided once its wait is over.
// And the same input drives a second check: every key of a table (the editing keys, their
// variants, keypad keys, UTF-8 characters, modified and unknown keys that give none), after
// arbitrary noise and a break that ends it, split at every byte with any delay the grammar
// allows (below the wait only where a lone Esc or a UTF-8 character is pending), and followed
// by noise, decodes to the same keys as the same bytes all at once.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/number_syntax.h"
#include "base/numbers.h"
#include "console/line_editor.h"
#include "console/prompts.h"
#include "fuzz_check.h"
#include "terminal/key_decoder.h"

namespace {

constexpr std::uint8_t kPauseMark = 0xFF;

// What the editing keys do to a line: the model the editor must agree with.
struct ModelLine {
  std::string line;
  std::size_t cursor = 0;
  bool inserting = false;

  bool type(char c) {
    if (!inserting && cursor < line.size()) {
      line[cursor++] = c;
      return true;
    }
    if (line.size() >= qv::kAnswerLimit) {
      return false;
    }
    line.insert(line.begin() + static_cast<std::ptrdiff_t>(cursor++), c);
    return true;
  }
};

void apply(const qv::Key& key, qv::LineEditor& editor, ModelLine& model) {
  switch (key.kind) {
    case qv::KeyKind::character:
      QV_FUZZ_CHECK(key.byte >= 0x20 && key.byte != 0x7F);
      QV_FUZZ_CHECK(editor.type(key.byte) == model.type(static_cast<char>(key.byte)));
      break;
    case qv::KeyKind::backspace:
      editor.backspace();
      if (model.cursor > 0) {
        model.line.erase(--model.cursor, 1);
      }
      break;
    case qv::KeyKind::del:
      editor.deleteUnderCursor();
      if (model.cursor < model.line.size()) {
        model.line.erase(model.cursor, 1);
      }
      break;
    case qv::KeyKind::insert:
      editor.toggleInsert();
      model.inserting = !model.inserting;
      break;
    case qv::KeyKind::left:
      editor.left();
      model.cursor -= model.cursor > 0 ? 1 : 0;
      break;
    case qv::KeyKind::right:
      editor.right();
      model.cursor += model.cursor < model.line.size() ? 1 : 0;
      break;
    case qv::KeyKind::home:
      editor.home();
      model.cursor = 0;
      break;
    case qv::KeyKind::end:
      editor.end();
      model.cursor = model.line.size();
      break;
    case qv::KeyKind::escape:
      editor.clear();
      model.line.clear();
      model.cursor = 0;
      break;
    case qv::KeyKind::clearToStart:
      editor.clearToStart();
      model.line.erase(0, model.cursor);
      model.cursor = 0;
      break;
    case qv::KeyKind::clearToEnd:
      editor.clearToEnd();
      model.line.resize(model.cursor);
      break;
    case qv::KeyKind::deleteWordBefore: {
      editor.deleteWordBefore();
      std::size_t start = model.cursor;
      while (start > 0 && model.line[start - 1] == ' ') {
        --start;
      }
      while (start > 0 && model.line[start - 1] != ' ') {
        --start;
      }
      model.line.erase(start, model.cursor - start);
      model.cursor = start;
      break;
    }
    case qv::KeyKind::redraw:
    case qv::KeyKind::suspend:
    case qv::KeyKind::refused:
      break;
    case qv::KeyKind::enter:
    case qv::KeyKind::breakKey: {
      // The answer is read by both syntaxes; then the next answer starts afresh.
      (void)qv::readTextAnswer(editor.line());
      (void)qv::parseNumberAnswer(editor.line());
      editor = qv::LineEditor(qv::kAnswerLimit);
      model = ModelLine{};
      break;
    }
  }
  QV_FUZZ_CHECK(editor.line() == model.line);
  QV_FUZZ_CHECK(editor.cursor() == model.cursor);
  QV_FUZZ_CHECK(editor.insertMode() == model.inserting);
  QV_FUZZ_CHECK(editor.line().size() <= qv::kAnswerLimit);
}

struct TableKey {
  std::string_view bytes;
  std::vector<qv::Key> keys;  // what they decode to: one key, or none
};

qv::Key named(qv::KeyKind kind) { return qv::Key{kind, 0}; }
qv::Key typed(std::uint8_t byte) { return qv::Key{qv::KeyKind::character, byte}; }

const std::vector<TableKey>& keyTable() {
  using qv::KeyKind;
  static const std::vector<TableKey> table = {
      {"\x1b[D", {named(KeyKind::left)}},
      {"\x1bOD", {named(KeyKind::left)}},
      {"\x1b[1;1D", {named(KeyKind::left)}},
      {"\x1b[C", {named(KeyKind::right)}},
      {"\x1b[H", {named(KeyKind::home)}},
      {"\x1b[1~", {named(KeyKind::home)}},
      {"\x1bOF", {named(KeyKind::end)}},
      {"\x1b[4~", {named(KeyKind::end)}},
      {"\x1b[2~", {named(KeyKind::insert)}},
      {"\x1b[3~", {named(KeyKind::del)}},
      {"\x7f", {named(KeyKind::backspace)}},
      {"\x08", {named(KeyKind::backspace)}},
      {"\r", {named(KeyKind::enter)}},
      {"\x1bOM", {named(KeyKind::enter)}},
      {"\x03", {named(KeyKind::breakKey)}},
      {"\x1a", {named(KeyKind::suspend)}},
      {"\x1b", {named(KeyKind::escape)}},
      {"a", {typed('a')}},
      {"\t", {}},
      {"\x1bOp", {typed('0')}},
      {"\x1bOn", {typed('.')}},
      {"\x1bOX", {typed('=')}},
      {"\xc3\xa9", {typed(0x82)}},
      {"\xe2\x96\x91", {typed(0xB0)}},
      {"\xe9", {typed(0xE9)}},
      {"\xe2\x82\xac", {named(KeyKind::refused)}},
      {"\xf0\x9f\x98\x80", {named(KeyKind::refused)}},
      {"\x1bO2P", {}},
      {"\x1b[1;5D", {}},
      {"\x1b[[A", {}},
      {"\x1bx", {}},
      {"\x1b\x7f", {}},
      {"\x1b[200~", {}},
      {"\x1b\x1b[D", {}},
      {"\x1b\x1b[3~", {}},
      {"\x1b\x1bOD", {}},
      {"\x1b[P", {named(KeyKind::del)}},
      {"\x1b[4h", {named(KeyKind::insert)}},
      {"\x01", {named(KeyKind::home)}},
      {"\x04", {named(KeyKind::del)}},
      {"\x15", {named(KeyKind::clearToStart)}},
      {"\x0b", {named(KeyKind::clearToEnd)}},
      {"\x17", {named(KeyKind::deleteWordBefore)}},
      {"\x0c", {named(KeyKind::redraw)}},
  };
  return table;
}

std::vector<qv::Key> takeAll(qv::KeyDecoder& decoder) {
  std::vector<qv::Key> keys;
  while (const std::optional<qv::Key> key = decoder.takeKey()) {
    keys.push_back(*key);
  }
  return keys;
}

void feedByte(qv::KeyDecoder& decoder, std::uint8_t byte, qv::Instant now) {
  decoder.expire(now);
  decoder.feed(std::string_view(reinterpret_cast<const char*>(&byte), 1), now);
}

void checkKeyTable(const std::uint8_t* data, std::size_t size) {
  std::size_t next = 0;
  const auto take = [&]() -> std::uint8_t { return next < size ? data[next++] : 0; };
  const TableKey& key = keyTable()[take() % keyTable().size()];
  const std::size_t noiseLength = take() % 24;
  std::string noiseBefore;
  for (std::size_t i = 0; i < noiseLength; ++i) {
    noiseBefore += static_cast<char>(take());
  }
  std::vector<std::uint8_t> delays;
  for (std::size_t i = 0; i < key.bytes.size(); ++i) {
    delays.push_back(take());
  }
  const std::string_view noiseAfter(reinterpret_cast<const char*>(data + next), size - next);
  const qv::Duration wait = qv::KeyDecoder::kEscapeWait;

  // The reference: a break, the key's bytes at once, the wait, the noise after.
  qv::KeyDecoder reference;
  qv::Instant now{};
  reference.feed("\x03", now);
  reference.feed(key.bytes, now);
  now += wait;
  reference.expire(now);
  reference.feed(noiseAfter, now);
  now += wait;
  reference.expire(now);
  std::vector<qv::Key> expected = takeAll(reference);
  QV_FUZZ_CHECK(!expected.empty() && expected.front() == named(qv::KeyKind::breakKey));
  expected.erase(expected.begin());
  QV_FUZZ_CHECK(expected.size() >= key.keys.size());
  QV_FUZZ_CHECK(std::equal(key.keys.begin(), key.keys.end(), expected.begin()));

  // The same after noise, a wait and a break, split at every byte.
  qv::KeyDecoder decoder;
  now = qv::Instant{};
  decoder.feed(noiseBefore, now);
  now += wait;
  feedByte(decoder, 0x03, now);
  const std::vector<qv::Key> beforeKey = takeAll(decoder);
  QV_FUZZ_CHECK(!beforeKey.empty() && beforeKey.back() == named(qv::KeyKind::breakKey));
  // The grammar, not the decoder, says where the time counts: after a lone ESC, and within a
  // UTF-8 character, the bytes come within the wait from the first.
  const bool isUtf8 = static_cast<std::uint8_t>(key.bytes[0]) >= 0x80;
  const qv::Instant keyStart = now;
  qv::Instant lastEscape = now;
  for (std::size_t i = 0; i < key.bytes.size(); ++i) {
    if (i > 0) {
      // After ESC (and after ESC ESC) the next byte comes within the wait from that ESC.
      const bool afterEscape = key.bytes[i - 1] == '\x1b' && (i == 1 || key.bytes[0] == '\x1b');
      if (isUtf8 || afterEscape) {
        const qv::Instant from = isUtf8 ? keyStart : lastEscape;
        const auto room = (from + wait - now).count() - 1;
        now += qv::Duration(room * delays[i] / 255);
      } else {
        now += std::chrono::milliseconds(delays[i] * 10);
      }
    }
    feedByte(decoder, static_cast<std::uint8_t>(key.bytes[i]), now);
    if (key.bytes[i] == '\x1b') {
      lastEscape = now;
    }
  }
  now += wait;
  decoder.expire(now);
  decoder.feed(noiseAfter, now);
  now += wait;
  decoder.expire(now);
  QV_FUZZ_CHECK(takeAll(decoder) == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  checkKeyTable(data, size);
  qv::KeyDecoder decoder;
  qv::LineEditor editor(qv::kAnswerLimit);
  ModelLine model;
  qv::Instant now{};
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == kPauseMark && i + 1 < size) {
      now += std::chrono::milliseconds(data[++i]);
      decoder.expire(now);
    } else {
      decoder.feed(std::string_view(reinterpret_cast<const char*>(data + i), 1), now);
    }
    if (const std::optional<qv::Instant> deadline = decoder.deadline()) {
      QV_FUZZ_CHECK(*deadline > now - qv::KeyDecoder::kEscapeWait);
    }
    while (const std::optional<qv::Key> key = decoder.takeKey()) {
      apply(*key, editor, model);
    }
  }
  // Once the wait is over nothing stays pending.
  now += qv::KeyDecoder::kEscapeWait;
  decoder.expire(now);
  QV_FUZZ_CHECK(!decoder.deadline().has_value());
  while (const std::optional<qv::Key> key = decoder.takeKey()) {
    apply(*key, editor, model);
  }
  return 0;
}
