#include "console/screen_console.h"

#include <string>
#include <utility>

#include "base/number_format.h"
#include "base/run_end.h"
#include "console/prompts.h"

namespace qv {
namespace {

constexpr bool kKeepTypeAhead = false;

}  // namespace

ScreenConsole::ScreenConsole(ScreenOutput& output, AnswerSource& answers, Tones& tones,
                             bool offersKeyAtEnd, std::function<void(std::string_view)> toCaller)
    : output_(output),
      screen_(output),
      answers_(answers),
      tones_(tones),
      offersKeyAtEnd_(offersKeyAtEnd),
      toCaller_(std::move(toCaller)) {}

void ScreenConsole::clearScreen() { screen_.clear(); }

Failure ScreenConsole::setColours(std::optional<int> foreground, std::optional<int> background) {
  return screen_.setColours(foreground, background);
}

void ScreenConsole::printText(const Text& text, bool endsLine) {
  screen_.printItem(text);
  if (endsLine) {
    screen_.endLine();
  }
}

void ScreenConsole::printNumber(double value, bool endsLine) {
  printText(numberToText(value) + " ", endsLine);
}

void ScreenConsole::printInField(const Text& text, int width) { screen_.printInField(text, width); }

void ScreenConsole::endLine() { screen_.endLine(); }

Failure ScreenConsole::playTone(int frequencyHz, double durationTicks) {
  return tones_.play(frequencyHz, durationTicks);
}

Text ScreenConsole::askText(const Text& prompt) {
  return askTextOn(screen_, prompt, [this, &prompt] { return readAnswerLine(prompt); });
}

Real ScreenConsole::askNumber(const Text& prompt) {
  return askNumberOn(screen_, prompt, [this, &prompt] { return readAnswerLine(prompt); });
}

Text ScreenConsole::readAnswerLine(const Text& prompt) {
  const TypedAnswer answer = answers_.readAnswer(screen_, output_);
  // What was typed stays on the screen however the typing ended.
  output_.rewindAnswer();
  screen_.printRaw(answer.line);
  if (answer.end == AnswerEnd::endOfInput) {
    // Asking again would never end, and going on with an earlier answer would change the
    // file on answers nobody gave: the run ends here.
    failUntrapped(Failure::inputPastEndOfFile, " at prompt \"" + prompt + "\"");
  }
  if (answer.end == AnswerEnd::refused) {
    // Nothing of such an input is taken: the run ends at this question, which the caller is
    // told along with the reason.
    screen_.endLine();
    tellCaller("qvedit: " + answer.refusal + ", at prompt \"" + prompt + "\"");
    ending_ = Ending::byFailure;
    endRun(kEndedByFailure);
  }
  if (answer.end == AnswerEnd::breakKey) {
    screen_.printRaw("*Break*");
    screen_.endLine();
    ending_ = Ending::byBreak;
    endRun(kEndedByBreak);
  }
  return answer.line;
}

void ScreenConsole::failUntrapped(Failure failure, const Text& location) {
  screen_.endLine();
  screen_.printItem(Text(messageText(failure)) + location);
  screen_.endLine();
  tellCaller("qvedit: error code " + std::to_string(codeOf(failure)) + ": " +
             std::string(messageText(failure)) + location);
  ending_ = Ending::byFailure;
  endRun(kEndedByFailure);
}

void ScreenConsole::writeOut() { output_.flush(); }

void ScreenConsole::tellCaller(const std::string& line) {
  if (!toCaller_) {
    return;
  }
  // Names and answers come from the user: a control byte in them must not reach a terminal
  // that shows the standard error, where it could act as a key or an escape sequence.
  std::string shown = line;
  for (char& byte : shown) {
    const auto code = static_cast<unsigned char>(byte);
    if (code < 0x20 || code == 0x7F) {
      byte = '?';
    }
  }
  toCaller_(shown + "\n");
}

void ScreenConsole::finish() {
  if (finished_) {
    return;
  }
  finished_ = true;
  tones_.cutOff();
  if (ending_ != Ending::normal && offersKeyAtEnd_) {
    // A break has ended its line already: the message goes on the row right below it.
    if (ending_ == Ending::byFailure) {
      screen_.endLine();
    }
    screen_.printItem("Hit any key to return to system");
    output_.flush();
    answers_.awaitKey(ending_ == Ending::byFailure, screen_, output_);
    screen_.endLine();
  } else if (closesWindow_) {
    if (screen_.cursorColumn() != 1) {
      screen_.endLine();
    }
    screen_.printItem(kCloseWindowMessage);
    output_.flush();
    // Keys typed ahead are not dropped here: one typed as the message shows would be lost.
    answers_.awaitKey(kKeepTypeAhead, screen_, output_);
    screen_.endLine();
  }
  output_.giveBack();
  output_.flush();
}

}  // namespace qv
