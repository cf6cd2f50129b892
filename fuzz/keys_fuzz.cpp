// The key decoder and the line editor on arbitrary terminal bytes with arbitrary pauses
// between them. A byte 0xFF in the input is no key byte: the next byte is a pause in
// milliseconds. Checked: no escape or other control byte ever becomes a character of an
// answer; the line editor agrees with a plain model of the editing keys; an answer never
// grows beyond 255 characters; a pending Esc is always decided once its wait is over.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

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
      QV_FUZZ_CHECK(key.byte == '\t' || (key.byte >= 0x20 && key.byte != 0x7F));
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qv::KeyDecoder decoder;
  qv::LineEditor editor(qv::kAnswerLimit);
  ModelLine model;
  qv::Instant now{0};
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
