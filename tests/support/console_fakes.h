#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/answer_source.h"
#include "console/console_clock.h"
#include "console/screen_output.h"
#include "console/tones.h"

namespace qv::test {

// A clock that only moves when told to, or when slept on.
class FakeClock : public Clock {
 public:
  Instant now() override { return now_; }
  void sleepUntil(Instant instant) override {
    sleeps.push_back(instant - now_);
    if (instant > now_) {
      now_ = instant;
    }
  }
  void advance(Duration by) { now_ += by; }

  std::vector<Duration> sleeps;

 private:
  Instant now_{Duration(1'000'000)};
};

// Input from a script of chunks; each read takes the next one, and after the last the input
// has ended. A timed-out read moves the clock, if it has one, by the timeout. Records the
// timeouts it was asked to wait.
class FakeInput : public ByteInput {
 public:
  explicit FakeInput(FakeClock* clock = nullptr) : clock_(clock) {}

  void add(std::string bytes) { chunks_.push_back(InputChunk{std::move(bytes)}); }
  void addTimeout() { chunks_.push_back(InputChunk{}); }
  void addInterrupt() { chunks_.push_back(InputChunk{"", false, true}); }

  InputChunk read(std::optional<Duration> timeout, bool breakable) override {
    timeouts.push_back(timeout);
    breakables.push_back(breakable);
    if (onRead) {
      onRead();
    }
    if (chunks_.empty()) {
      return InputChunk{"", true, false};
    }
    InputChunk chunk = chunks_.front();
    chunks_.pop_front();
    if (chunk.bytes.empty() && !chunk.interrupted && clock_ && timeout) {
      clock_->advance(*timeout);
    }
    return chunk;
  }

  std::vector<std::optional<Duration>> timeouts;
  std::vector<bool> breakables;
  std::function<void()> onRead;

 private:
  FakeClock* clock_;
  std::deque<InputChunk> chunks_;
};

// Records what a tone device was asked: "+500" for a start, "-" for a stop, and the length of
// each tone started.
class RecordingTone : public ToneDevice {
 public:
  void start(int frequencyHz, Duration length) override {
    calls.push_back("+" + std::to_string(frequencyHz));
    lengths.push_back(length);
  }
  void stop() override { calls.push_back("-"); }

  std::vector<std::string> calls;
  std::vector<Duration> lengths;
};

// Records the stream a screen tells its device, in a form tests can read: cells as their
// bytes, "|" for a row end, "<clear>", "<bell>", "<answer TEXT@CURSOR>", "<rewind>",
// "<flush>"; the device's returns and the typing modes shown are counted and listed apart.
class RecordingOutput : public ScreenOutput {
 public:
  void printCell(const Cell& cell) override {
    events += static_cast<char>(cell.byte);
    cells.push_back(cell);
  }
  void endRow(const Cell&) override { events += "|"; }
  void clear(const Cell&) override { events += "<clear>"; }
  void bell() override {
    events += "<bell>";
    ++bells;
  }
  void showAnswer(const AnswerView& view) override {
    events += "<answer " + std::string(view.text) + "@" + std::to_string(view.cursor) + ">";
    lastAnswer = std::string(view.text);
  }
  void rewindAnswer() override { events += "<rewind>"; }
  void restartAnswerRow() override { events += "<restart>"; }
  void widthChanged(int columns) override { events += "<width " + std::to_string(columns) + ">"; }
  void flush() override { events += "<flush>"; }
  void deviceReturned() override { ++returns; }
  void showTypingMode(TypingMode mode) override { modes.push_back(mode); }

  std::string events;
  std::vector<Cell> cells;
  std::string lastAnswer;
  int bells = 0;
  int returns = 0;                // deviceReturned calls
  std::vector<TypingMode> modes;  // every showTypingMode, in turn
};

// A device that is told nothing worth keeping.
class NullOutput : public ScreenOutput {
 public:
  void printCell(const Cell&) override {}
  void endRow(const Cell&) override {}
  void clear(const Cell&) override {}
  void bell() override {}
  void showAnswer(const AnswerView&) override {}
  void rewindAnswer() override {}
  void flush() override {}
};

}  // namespace qv::test
