#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "console/answer_source.h"
#include "console/console.h"
#include "console/screen_model.h"
#include "console/screen_output.h"
#include "console/tones.h"

namespace qv {

// Whether a run ended by a break or a failure waits for a key before the screen is given back.
inline constexpr bool kOffersKeyAtEnd = true;
inline constexpr bool kGivesScreenBackAtOnce = false;

// The last line of a run whose window closes with it.
inline constexpr const char* kCloseWindowMessage = "Press any key to close this window.";

// The console of the run: the screen model shown on an output device, answers from the
// keyboard or a redirected input, and tones.
class ScreenConsole : public Console {
 public:
  // offersKeyAtEnd: neither the input nor the output is redirected, so a run ended by a break
  // or a failure waits for a key before the screen is given back.
  // toCaller takes the lines of tellCaller, each with its line end; none drops them.
  ScreenConsole(ScreenOutput& output, AnswerSource& answers, Tones& tones, bool offersKeyAtEnd,
                std::function<void(std::string_view)> toCaller = {});

  void clearScreen() override;
  [[nodiscard]] Failure setColours(std::optional<int> foreground,
                                   std::optional<int> background) override;
  void printText(const Text& text, bool endsLine) override;
  void printNumber(double value, bool endsLine) override;
  void printInField(const Text& text, int width) override;
  void endLine() override;
  [[nodiscard]] Failure playTone(int frequencyHz, double durationTicks) override;
  Text askText(const Text& prompt) override;
  Real askNumber(const Text& prompt) override;
  [[noreturn]] void failUntrapped(Failure failure, const Text& location) override;
  void writeOut() override;
  // Cuts off a tone; after a break or a failure, and only with offersKeyAtEnd, prints "Hit any
  // key to return to system" and waits for a key; otherwise, when the window closes with the
  // run, prints "Press any key to close this window." and waits for a key. Gives the device its
  // own colours back and writes out what is buffered. Meant to come after the files are closed;
  // once only.
  void finish() override;
  void tellCaller(const std::string& line) override;
  // The run's window closes when it ends (a console of its own, as after a double-click): an
  // end that has not waited for a key already waits for one, so that its last screen stays
  // readable. Only for a console whose keys the answers read.
  void waitBeforeWindowCloses() { closesWindow_ = true; }

  const ScreenModel& screen() const { return screen_; }

 private:
  enum class Ending { normal, byBreak, byFailure };

  // Reads one answer line and prints it as typed; a break or the end of the input ends the
  // run from here.
  Text readAnswerLine(const Text& prompt);

  ScreenOutput& output_;
  ScreenModel screen_;
  AnswerSource& answers_;
  Tones& tones_;
  bool offersKeyAtEnd_;
  std::function<void(std::string_view)> toCaller_;
  bool closesWindow_ = false;
  Ending ending_ = Ending::normal;
  bool finished_ = false;
};

}  // namespace qv
