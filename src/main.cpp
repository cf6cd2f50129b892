#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

#include "base/run_end.h"
#include "console/answer_source.h"
#include "console/screen_console.h"
#include "console/tones.h"
#include "files/file_channels.h"
#include "platform/clock.h"
#include "platform/terminal.h"
#include "platform/tone_device.h"
#include "run/run_flow.h"
#include "terminal/keyboard_answers.h"
#include "terminal/terminal_renderer.h"
#include "transcript/piped_answers.h"
#include "transcript/transcript_output.h"

namespace {

constexpr int kInputFd = 0;
constexpr int kOutputFd = 1;

class StandardInput : public qv::ByteInput {
 public:
  qv::InputChunk read(std::optional<qv::Instant> timeout, bool breakable) override {
    const int timeoutMs =
        timeout ? static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*timeout).count())
                : -1;
    qv::platform::ReadResult result = qv::platform::readSome(kInputFd, timeoutMs, breakable);
    return {std::move(result.bytes), result.ended, result.interrupted};
  }
};

class MachineClock : public qv::Clock {
 public:
  qv::Instant now() override { return qv::platform::monotonicNow(); }
  void sleepUntil(qv::Instant instant) override { qv::platform::sleepUntil(instant); }
};

class MachineTone : public qv::ToneDevice {
 public:
  void start(int frequencyHz) override { device_.start(frequencyHz); }
  void stop() override { device_.stop(); }

 private:
  qv::platform::SilentToneDevice device_;
};

// What a run that ends deep inside needs to finish where it stands.
qv::ScreenConsole* runningConsole = nullptr;
qv::FileChannels* runningFiles = nullptr;

// Finishes the run at once rather than unwinding to main: the channels hold no buffered bytes,
// the console is flushed here, and the terminal is given back by the exit handler.
[[noreturn]] void finishRun(int exitStatus) {
  runningFiles->closeAllFiles();
  runningConsole->finish();
  std::exit(exitStatus);
}

void writeOutput(std::string_view bytes) {
  // A failing output (a closed pipe, a terminal hung up) cannot be reported anywhere.
  (void)qv::platform::writeAll(kOutputFd, bytes);
}

}  // namespace

int main() {
  const bool inputIsKeyboard = qv::platform::isTerminal(kInputFd);
  const bool outputIsTerminal = qv::platform::isTerminal(kOutputFd);
  qv::platform::TerminalSession session(kInputFd, inputIsKeyboard, kOutputFd, outputIsTerminal);
  const bool keysAreRaw = inputIsKeyboard && session.rawModeError() == 0;

  std::unique_ptr<qv::ScreenOutput> output;
  if (outputIsTerminal) {
    output = std::make_unique<qv::TerminalRenderer>(writeOutput);
  } else {
    output = std::make_unique<qv::TranscriptOutput>(writeOutput);
  }
  StandardInput input;
  MachineClock clock;
  std::unique_ptr<qv::AnswerSource> answers;
  if (keysAreRaw) {
    answers = std::make_unique<qv::KeyboardAnswers>(input, clock);
  } else {
    answers = std::make_unique<qv::PipedAnswers>(input);
  }
  MachineTone tone;
  qv::Tones tones(clock, tone, [&output] { output->flush(); });
  qv::ScreenConsole console(*output, *answers, tones, keysAreRaw && outputIsTerminal);
  qv::FileChannels files;
  runningConsole = &console;
  runningFiles = &files;
  qv::setRunEndHandler(finishRun);

  int status = 0;
  try {
    status = qv::runQvedit(console, files);
  } catch (const qv::RunEnded& ended) {
    files.closeAllFiles();
    status = ended.exitStatus;
  }
  console.finish();
  return status;
}
