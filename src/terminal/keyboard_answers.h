#pragma once

#include "console/answer_source.h"
#include "terminal/key_decoder.h"

namespace qv {

// Answers typed at a keyboard in raw mode, with the line editor's keys. Keys typed or pasted
// ahead are kept for the prompts that follow; the typing is redrawn only when no further key
// is waiting, so a paste costs one redraw.
class KeyboardAnswers : public AnswerSource {
 public:
  KeyboardAnswers(ByteInput& input, Clock& clock);

  TypedAnswer readAnswer(const ScreenModel& screen, ScreenOutput& output) override;
  void awaitKey(bool dropTypeAhead) override;

 private:
  // Waits for bytes and decodes them (keys may still be none: a wait for a lone Esc timed
  // out), or tells that the input has ended or a break was asked for by a signal.
  enum class Wait { keys, ended, interrupted };
  Wait waitForKeys(bool breakable);

  ByteInput& input_;
  Clock& clock_;
  KeyDecoder decoder_;
};

}  // namespace qv
