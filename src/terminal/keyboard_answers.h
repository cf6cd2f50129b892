#pragma once

#include "console/answer_source.h"
#include "terminal/job_control.h"
#include "terminal/key_decoder.h"
#include "terminal/terminal_width.h"

namespace qv {

// Answers typed at a keyboard in raw mode, with the line editor's keys. Keys typed or pasted
// ahead are kept for the prompts that follow; the typing is redrawn only when no further key
// is waiting, so a paste costs one redraw. Ctrl-Z stops the run as a shell's job; once the run
// is continued (also after a stop from outside) the prompt's row is drawn again with the
// answer, and typing goes on where it was. When the terminal's width changes during an answer
// (a window resized), the prompt's row and the answer are drawn again on a fresh row, wrapped
// at the new width; Ctrl-L draws them again from the prompt's row. No byte is taken that the run
// does not use, when the input gives one byte a read: keys typed past the last answer, or past the
// key that "Hit any key" waits for, stay for the shell.
class KeyboardAnswers : public AnswerSource {
 public:
  KeyboardAnswers(ByteInput& input, Clock& clock, JobControl& jobs = noJobControl(),
                  TerminalWidth& width = fixedWidth());

  TypedAnswer readAnswer(const ScreenModel& screen, ScreenOutput& output) override;
  void awaitKey(bool dropTypeAhead, const ScreenModel& screen, ScreenOutput& output) override;

 private:
  TypedAnswer typeAnswer(const ScreenModel& screen, ScreenOutput& output);
  // Waits for bytes and decodes them (keys may still be none: a wait for a lone Esc timed
  // out), or tells that the input has ended or a break was asked for by a signal.
  enum class Wait { keys, ended, interrupted };
  Wait waitForKeys(bool breakable);

  // Reads the rest of the key whose first bytes ended a wait for any key.
  void takeRestOfKey(const std::string& bytes);

  ByteInput& input_;
  Clock& clock_;
  JobControl& jobs_;
  TerminalWidth& width_;
  KeyDecoder decoder_;
  bool moreWaiting_ = false;
};

}  // namespace qv
