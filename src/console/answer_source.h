#pragma once

#include <optional>
#include <string>
#include <utility>

#include "base/texts.h"
#include "console/console_clock.h"
#include "console/screen_model.h"
#include "console/screen_output.h"

namespace qv {

// What the input gave on one wait: bytes, nothing (the wait timed out), the end of the input
// (its end of file, a hang-up, an error), or an interrupt (a break asked for by a signal).
struct InputChunk {
  std::string bytes;
  bool ended = false;
  bool interrupted = false;
  bool moreWaiting = false;  // further bytes are there already, to be read at once
};

// Whether a wait for input ends when a break is asked for meanwhile.
inline constexpr bool kBreakable = true;
inline constexpr bool kNotBreakable = false;

// The bytes of the process's input.
class ByteInput {
 public:
  virtual ~ByteInput() = default;
  // Waits at most timeout (without one, as long as it takes) for bytes. A wait that is
  // breakable ends with interrupted when a break is asked for meanwhile.
  virtual InputChunk read(std::optional<Duration> timeout, bool breakable) = 0;
  // Called before the prompt of a breakable read is written out: from then on a break asked
  // for (a SIGINT) ends that read, so none falls between the prompt and the wait.
  virtual void expectBreakableRead() {}
};

// How the typing of one answer ended. refused: the input holds something no answer may be
// (a line longer than any answer, a text that is not in the input's encoding); nothing of it
// is used.
enum class AnswerEnd { entered, breakKey, endOfInput, refused };

struct TypedAnswer {
  TypedAnswer() = default;
  TypedAnswer(Text lineIn, AnswerEnd endIn, std::string refusalIn = {})
      : line(std::move(lineIn)), end(endIn), refusal(std::move(refusalIn)) {}

  Text line;
  AnswerEnd end = AnswerEnd::entered;
  // Why the input was refused, for the caller (UTF-8, without a line end).
  std::string refusal;
};

// Where answers come from: a keyboard with its editing keys, or lines of a redirected input.
class AnswerSource {
 public:
  virtual ~AnswerSource() = default;
  // Reads one answer line, showing the typing on the output as it goes; the screen's cursor
  // stands where the answer begins. The finished line itself is printed by the caller.
  virtual TypedAnswer readAnswer(const ScreenModel& screen, ScreenOutput& output) = 0;
  // Waits for one key press; with dropTypeAhead, keys typed before are forgotten first. The
  // screen's cursor stands behind the text that asked for the key, which a device given away
  // meanwhile (the run stopped as a job and continued) is shown again.
  virtual void awaitKey(bool dropTypeAhead, const ScreenModel& screen, ScreenOutput& output) = 0;
};

}  // namespace qv
