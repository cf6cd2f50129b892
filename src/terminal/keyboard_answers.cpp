#include "terminal/keyboard_answers.h"

#include "console/line_editor.h"
#include "console/prompts.h"

namespace qv {
namespace {

TypingMode modeOf(const LineEditor& editor) {
  return editor.insertMode() ? TypingMode::insert : TypingMode::overwrite;
}

// Applies one key; true when the line or its cursor changed.
bool edit(LineEditor& editor, const Key& key, ScreenOutput& output) {
  switch (key.kind) {
    case KeyKind::character:
      if (!editor.type(key.byte)) {
        output.bell();
        return false;
      }
      return true;
    case KeyKind::backspace:
      editor.backspace();
      return true;
    case KeyKind::del:
      editor.deleteUnderCursor();
      return true;
    case KeyKind::insert:
      editor.toggleInsert();
      output.showTypingMode(modeOf(editor));
      return false;
    case KeyKind::left:
      editor.left();
      return true;
    case KeyKind::right:
      editor.right();
      return true;
    case KeyKind::home:
      editor.home();
      return true;
    case KeyKind::end:
      editor.end();
      return true;
    case KeyKind::escape:
      editor.clear();
      return true;
    case KeyKind::clearToStart:
      editor.clearToStart();
      return true;
    case KeyKind::clearToEnd:
      editor.clearToEnd();
      return true;
    case KeyKind::deleteWordBefore:
      editor.deleteWordBefore();
      return true;
    case KeyKind::refused:
      output.bell();
      return false;
    case KeyKind::enter:
    case KeyKind::breakKey:
    case KeyKind::suspend:
    case KeyKind::redraw:
      return false;
  }
  return false;
}

// The cursor's row up to the cursor, from where the device's cursor stands.
void drawRow(const ScreenModel& screen, ScreenOutput& output) {
  for (int column = 1; column < screen.cursorColumn(); ++column) {
    output.printCell(screen.cellAt(screen.cursorRow(), column));
  }
}

// The cursor's row again up to the cursor, once the run is continued: the device was given to
// the shell meanwhile, which may have written below.
void drawRowAgain(const ScreenModel& screen, ScreenOutput& output) {
  output.deviceReturned();
  drawRow(screen, output);
}

}  // namespace

KeyboardAnswers::KeyboardAnswers(ByteInput& input, Clock& clock, JobControl& jobs,
                                 TerminalWidth& width)
    : input_(input), clock_(clock), jobs_(jobs), width_(width) {}

TypedAnswer KeyboardAnswers::readAnswer(const ScreenModel& screen, ScreenOutput& output) {
  output.showTypingMode(TypingMode::overwrite);
  TypedAnswer answer = typeAnswer(screen, output);
  output.showTypingMode(TypingMode::none);
  return answer;
}

TypedAnswer KeyboardAnswers::typeAnswer(const ScreenModel& screen, ScreenOutput& output) {
  LineEditor editor(kAnswerLimit);
  const Cell lead = screen.cellBeforeCursor();
  const int leadColumn = screen.cursorColumn() - 1;
  bool changed = false;
  bool redrawRow = false;
  std::size_t shownLength = 0;
  bool shownOnce = false;
  const auto show = [&] {
    output.showAnswer(AnswerView{lead, leadColumn, editor.line(), editor.cursor()});
    shownLength = editor.line().size();
    shownOnce = true;
  };
  // The device learns where the answer starts, for a redraw before the first key is shown:
  // the empty answer, which draws nothing.
  const auto startShown = [&] {
    if (!shownOnce) {
      output.showAnswer(AnswerView{lead, leadColumn, {}, 0});
      shownOnce = true;
    }
  };
  // A width that changed before the prompt was drawn: the prompt was drawn at it.
  if (const std::optional<int> columns = width_.takeChanged()) {
    output.widthChanged(*columns);
  }
  for (;;) {
    while (const std::optional<Key> key = decoder_.takeKey()) {
      if (key->kind == KeyKind::enter || key->kind == KeyKind::breakKey) {
        // The finished answer is printed over the line as last drawn: a longer line drawn
        // before edits that came in the same read as the Enter would show behind it.
        if (changed && editor.line().size() < shownLength) {
          show();
        }
        return {editor.line(),
                key->kind == KeyKind::enter ? AnswerEnd::entered : AnswerEnd::breakKey};
      }
      if (key->kind == KeyKind::suspend) {
        // The answer drawn with the cursor behind it first: the shell writes from the cursor
        // on, and would write over the answer's end.
        output.showAnswer(AnswerView{lead, leadColumn, editor.line(), editor.line().size()});
        output.flush();
        jobs_.stop();
        // The cursor back in its place, also when the run was not stopped.
        changed = true;
        continue;
      }
      if (key->kind == KeyKind::redraw) {
        redrawRow = true;
        continue;
      }
      changed = edit(editor, *key, output) || changed;
    }
    if (jobs_.takeContinued()) {
      // The prompt's row again, up to the lead cell, and the answer drawn afresh behind it, at
      // the width the terminal has now (it may have been resized while the run was stopped).
      output.deviceReturned();
      if (const std::optional<int> columns = width_.takeChanged()) {
        output.widthChanged(*columns);
      }
      drawRow(screen, output);
      output.showTypingMode(modeOf(editor));
      changed = true;
      redrawRow = false;  // drawn again already
    }
    if (const std::optional<int> columns = width_.takeChanged()) {
      // The terminal may have cut its rows at the new width, or moved them: the prompt's row
      // and the answer are drawn again below them, as the answer stands now.
      startShown();
      output.widthChanged(*columns);
      drawRow(screen, output);
      changed = true;
      redrawRow = false;  // drawn again already
    }
    if (redrawRow) {
      // From where the prompt's row begins: the answer may have wrapped, with the cursor rows
      // below it, and what the terminal shows there is drawn again.
      startShown();
      output.restartAnswerRow();
      drawRow(screen, output);
      changed = true;
      redrawRow = false;
    }

    // A paste costs one redraw: the typing is drawn once no further byte is waiting.
    if (changed && !moreWaiting_) {
      show();
      changed = false;
    }
    input_.expectBreakableRead();
    output.flush();
    const Wait wait = waitForKeys(kBreakable);
    if (wait == Wait::ended) {
      return {editor.line(), AnswerEnd::endOfInput};
    }
    if (wait == Wait::interrupted) {
      return {editor.line(), AnswerEnd::breakKey};
    }
  }
}

void KeyboardAnswers::awaitKey(bool dropTypeAhead, const ScreenModel& screen,
                               ScreenOutput& output) {
  const auto drawnAgainIfContinued = [&] {
    if (jobs_.takeContinued()) {
      drawRowAgain(screen, output);
      output.flush();
    }
  };
  if (dropTypeAhead) {
    decoder_.discard();
    for (;;) {
      const InputChunk chunk = input_.read(Duration(0), kNotBreakable);
      if (chunk.bytes.empty() || chunk.ended) {
        break;
      }
    }
  }
  while (const std::optional<Key> key = decoder_.takeKey()) {
    if (key->kind != KeyKind::suspend) {
      return;
    }
    jobs_.stop();
    drawnAgainIfContinued();
  }
  // Any key is a key press here, also one that means nothing to the line editor (Ctrl-G, a
  // function key): whatever bytes come end the wait, but Ctrl-Z alone stops the run first.
  decoder_.discard();
  for (;;) {
    // Also after a stop from outside, which ends the read with nothing.
    drawnAgainIfContinued();
    const InputChunk chunk = input_.read(std::nullopt, kNotBreakable);
    if (chunk.ended || chunk.interrupted) {
      return;
    }
    if (chunk.bytes.empty()) {
      continue;
    }
    if (chunk.bytes.find_first_not_of('\x1a') != std::string::npos) {
      takeRestOfKey(chunk.bytes);
      return;
    }
    jobs_.stop();
  }
}

void KeyboardAnswers::takeRestOfKey(const std::string& bytes) {
  // The rest of a key's sequence is the key's, not the shell's: it comes within the Esc key's
  // wait of the byte before it, or it is not coming.
  decoder_.feed(bytes, clock_.now());
  while (decoder_.isWithinKey()) {
    const InputChunk chunk = input_.read(KeyDecoder::kEscapeWait, kNotBreakable);
    if (chunk.bytes.empty()) {
      break;
    }
    decoder_.feed(chunk.bytes, clock_.now());
  }
  decoder_.discard();
}

KeyboardAnswers::Wait KeyboardAnswers::waitForKeys(bool breakable) {
  std::optional<Duration> timeout;
  if (const std::optional<Instant> deadline = decoder_.deadline()) {
    const Instant now = clock_.now();
    timeout = *deadline > now ? *deadline - now : Duration(0);
  }
  const InputChunk chunk = input_.read(timeout, breakable);
  moreWaiting_ = chunk.moreWaiting;
  if (chunk.interrupted) {
    return Wait::interrupted;
  }
  if (!chunk.bytes.empty()) {
    decoder_.feed(chunk.bytes, clock_.now());
  } else if (chunk.ended) {
    return Wait::ended;
  }
  decoder_.expire(clock_.now());
  return Wait::keys;
}

}  // namespace qv
