#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/screen_console.h"
#include "console/screen_model.h"
#include "console/screen_output.h"
#include "console/tones.h"
#include "support/console_fakes.h"
#include "support/run_end_throws.h"
#include "transcript/piped_answers.h"

namespace qv::test {

// The real screen console, answering from a script of lines as a redirected input does, with
// a clock that only moves when slept on and a silent tone device. It records what it shows,
// item by item with the colours in force, and every tone it accepted. Out of answers, it ends
// the run as the end of the input does (exit status 255).
class FakeConsole : public Console {
 public:
  // One piece of what was shown. Every print and every answer starts an item of its own, and
  // a print that the screen breaks (the fit rule, the wrap behind column 80) is more than one.
  struct Item {
    std::string text;  // the bytes shown; "\n" for a row end, "<clear>" for a clear
    int foreground;
    int background;
  };
  struct Tone {
    int frequencyHz;
    double durationTicks;
  };

  // Each answer is one line of the input; "\n" cannot be part of an answer.
  explicit FakeConsole(std::deque<std::string> answers = {})
      : devices_(std::make_unique<Devices>(*this, answers)) {}
  FakeConsole(FakeConsole&& other) noexcept { *this = std::move(other); }
  FakeConsole& operator=(FakeConsole&& other) noexcept {
    items = std::move(other.items);
    callerLines = std::move(other.callerLines);
    tones = std::move(other.tones);
    foreground = other.foreground;
    background = other.background;
    finished = other.finished;
    writeOuts = other.writeOuts;
    devices_ = std::move(other.devices_);
    devices_->recorder.owner = this;
    return *this;
  }

  void clearScreen() override { devices_->console.clearScreen(); }
  Failure setColours(std::optional<int> fg, std::optional<int> bg) override {
    const Failure failure = devices_->console.setColours(fg, bg);
    foreground = screen().foreground();
    background = screen().background();
    return failure;
  }
  void printText(const Text& text, bool endsLine) override {
    startPrint();
    devices_->console.printText(text, endsLine);
    endItem();
  }
  void printNumber(double value, bool endsLine) override {
    startPrint();
    devices_->console.printNumber(value, endsLine);
    endItem();
  }
  void printInField(const Text& text, int width) override {
    startPrint();
    devices_->console.printInField(text, width);
    endItem();
  }
  void endLine() override { devices_->console.endLine(); }
  Failure playTone(int frequencyHz, double durationTicks) override {
    const Failure failure = devices_->console.playTone(frequencyHz, durationTicks);
    if (failure == Failure::none) {
      tones.push_back({frequencyHz, durationTicks});
    }
    return failure;
  }
  Text askText(const Text& prompt) override {
    startItem();
    return devices_->console.askText(prompt);
  }
  Real askNumber(const Text& prompt) override {
    startItem();
    return devices_->console.askNumber(prompt);
  }
  [[noreturn]] void failUntrapped(Failure failure, const Text& location) override {
    devices_->console.failUntrapped(failure, location);
  }
  void writeOut() override {
    ++writeOuts;
    devices_->console.writeOut();
  }
  void finish() override {
    finished = true;
    devices_->console.finish();
  }
  void tellCaller(const std::string& line) override { devices_->console.tellCaller(line); }

  // Everything shown, row ends as "\n", prompts with their answers.
  std::string transcript() const {
    std::string all;
    for (const Item& item : items) {
      all += item.text;
    }
    return all;
  }
  const ScreenModel& screen() const { return devices_->console.screen(); }

  std::vector<Item> items;
  std::vector<Tone> tones;
  // The lines told to the caller beside the dialogue (tellCaller), without their line ends.
  std::vector<std::string> callerLines;
  // The colours in force, as the screen holds them.
  int foreground = kLightGrey;
  int background = kBlack;
  bool finished = false;
  // How often everything printed was written out ahead of a change.
  int writeOuts = 0;

 private:
  // Turns what the screen tells its device into items.
  struct ItemRecorder : ScreenOutput {
    explicit ItemRecorder(FakeConsole& console) : owner(&console) {}

    void printCell(const Cell& cell) override {
      std::vector<Item>& shown = owner->items;
      if (startsItem || shown.empty() || shown.back().foreground != cell.foreground ||
          shown.back().background != cell.background) {
        shown.push_back({"", cell.foreground, cell.background});
      }
      startsItem = false;
      emptyItemDue = false;
      shown.back().text += static_cast<char>(cell.byte);
    }
    void endRow(const Cell& blank) override {
      addEmptyItemIfDue();
      owner->items.push_back({"\n", blank.foreground, blank.background});
      startsItem = true;
    }
    void clear(const Cell& blank) override {
      emptyItemDue = false;
      owner->items.push_back({"<clear>", blank.foreground, blank.background});
      startsItem = true;
    }
    void bell() override {}
    void showAnswer(const AnswerView&) override {}
    // The answer printed after this is an item of its own, an empty answer too.
    void rewindAnswer() override { beginPrint(); }
    void flush() override {}

    void beginPrint() {
      startsItem = true;
      emptyItemDue = true;
    }
    // A print or an answer that showed nothing is an empty item, in the colours in force.
    void addEmptyItemIfDue() {
      if (emptyItemDue) {
        emptyItemDue = false;
        owner->items.push_back({"", owner->foreground, owner->background});
      }
    }

    FakeConsole* owner;
    bool startsItem = true;
    bool emptyItemDue = false;
  };

  struct Devices {
    Devices(FakeConsole& owner, const std::deque<std::string>& answers)
        : recorder(owner),
          console(recorder, answerSource, toneTimes, kGivesScreenBackAtOnce,
                  [this](std::string_view line) {
                    // Kept without the line end the console adds.
                    recorder.owner->callerLines.emplace_back(line.substr(0, line.size() - 1));
                  }) {
      std::string lines;
      for (const std::string& answer : answers) {
        lines += answer + "\n";
      }
      if (!lines.empty()) {
        input.add(std::move(lines));
      }
    }

    ItemRecorder recorder;
    FakeClock clock;
    FakeInput input{&clock};
    PipedAnswers answerSource{input};
    RecordingTone tone;
    Tones toneTimes{clock, tone, [] {}};
    ScreenConsole console;
  };

  void startItem() { devices_->recorder.startsItem = true; }
  void startPrint() { devices_->recorder.beginPrint(); }
  void endItem() { devices_->recorder.addEmptyItemIfDue(); }

  std::unique_ptr<Devices> devices_;
};

}  // namespace qv::test
