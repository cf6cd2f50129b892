#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "base/number_format.h"
#include "base/number_syntax.h"
#include "base/numbers.h"
#include "base/run_end.h"
#include "console/console.h"

namespace qv::test {

// A console without a screen: it records every print with the colours in force, answers
// prompts from a script and records the tones. Out of answers, it ends the run as the end of
// the input does (exit status 255).
class FakeConsole : public Console {
 public:
  struct Item {
    std::string text;  // what was printed; "\n" for a line end, "<clear>" for a clear
    int foreground;
    int background;
  };
  struct Tone {
    int frequencyHz;
    double durationTicks;
  };

  explicit FakeConsole(std::deque<std::string> answers = {}) : answers_(std::move(answers)) {}

  void clearScreen() override { items.push_back({"<clear>", foreground, background}); }
  Failure setColours(std::optional<int> fg, std::optional<int> bg) override {
    if ((fg && (*fg < 0 || *fg > 31)) || (bg && (*bg < 0 || *bg > 15))) {
      return Failure::illegalFunctionCall;
    }
    foreground = fg.value_or(foreground);
    background = bg.value_or(background);
    return Failure::none;
  }
  void printText(const Text& text, bool endsLine) override {
    items.push_back({text, foreground, background});
    if (endsLine) {
      endLine();
    }
  }
  void printNumber(double value, bool endsLine) override {
    printText(numberToText(value) + " ", endsLine);
  }
  void printInField(const Text& text, int width) override {
    Text field = text.substr(0, static_cast<std::size_t>(width));
    field.resize(static_cast<std::size_t>(width), ' ');
    items.push_back({field, foreground, background});
  }
  void endLine() override { items.push_back({"\n", foreground, background}); }
  Failure playTone(int frequencyHz, double durationTicks) override {
    if ((frequencyHz > 0 && frequencyHz < 37) || frequencyHz < 0 || durationTicks < 0) {
      return Failure::illegalFunctionCall;
    }
    tones.push_back({frequencyHz, durationTicks});
    return Failure::none;
  }
  Text askText(const Text& prompt) override {
    items.push_back({prompt + "? ", foreground, background});
    Text answer = nextAnswer();
    items.push_back({answer, foreground, background});
    endLine();
    return answer;
  }
  Real askNumber(const Text& prompt) override {
    for (;;) {
      items.push_back({prompt + "? ", foreground, background});
      Text answer = nextAnswer();
      items.push_back({answer, foreground, background});
      endLine();
      const NumberAnswer parsed = parseNumberAnswer(answer);
      if (parsed.syntax == AnswerSyntax::value) {
        return parsed.value;
      }
      items.push_back({"<redo>", foreground, background});
    }
  }
  [[noreturn]] void failUntrapped(Failure failure, const Text& location) override {
    items.push_back({"<untrapped " + std::string(messageText(failure)) + " " + location + ">",
                     foreground, background});
    throw RunEnded{255};
  }
  void finish() override { finished = true; }

  // Everything printed, line ends as "\n", prompts with their answers.
  std::string transcript() const {
    std::string all;
    for (const Item& item : items) {
      all += item.text;
    }
    return all;
  }

  std::vector<Item> items;
  std::vector<Tone> tones;
  int foreground = kLightGrey;
  int background = kBlack;
  bool finished = false;

 private:
  Text nextAnswer() {
    if (answers_.empty()) {
      failUntrapped(Failure::inputPastEndOfFile, "out of scripted answers");
    }
    Text answer = answers_.front();
    answers_.pop_front();
    return answer;
  }

  std::deque<std::string> answers_;
};

}  // namespace qv::test
