#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "base/run_end.h"
#include "console/answer_source.h"
#include "console/echoed_answers.h"
#include "console/screen_console.h"
#include "console/tones.h"
#include "files/file_witness.h"
#include "files/open_files.h"
#include "platform/clock.h"
#include "platform/program_help.h"
#include "platform/signals.h"
#include "platform/standard_streams.h"
#include "platform/system_error.h"
#include "platform/terminal.h"
#include "platform/tone_device.h"
#include "run/run_flow.h"
#include "terminal/keyboard_answers.h"
#include "terminal/line_mode_answers.h"
#include "terminal/terminal_renderer.h"
#include "terminal/terminal_width.h"
#include "transcript/piped_answers.h"
#include "transcript/transcript_output.h"

namespace {

constexpr int kInputFd = 0;
constexpr int kOutputFd = 1;
constexpr int kErrorFd = 2;

// readSize: how many bytes one read may take. Keys are read one byte at a time, so that the
// bytes typed past the last one the run uses stay for the shell.
class StandardInput : public qv::ByteInput {
 public:
  explicit StandardInput(std::size_t readSize) : readSize_(readSize) {}
  qv::InputChunk read(std::optional<qv::Duration> timeout, bool breakable) override {
    const int timeoutMs =
        timeout ? static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*timeout).count())
                : -1;
    qv::platform::ReadResult result =
        qv::platform::readSome(kInputFd, timeoutMs, breakable, readSize_);
    return {std::move(result.bytes), result.ended, result.interrupted, result.moreWaiting};
  }
  void expectBreakableRead() override { qv::platform::openBreakWindow(); }

 private:
  std::size_t readSize_;
};

class MachineClock : public qv::Clock {
 public:
  qv::Instant now() override { return qv::Instant(qv::platform::monotonicNow()); }
  void sleepUntil(qv::Instant instant) override {
    qv::platform::sleepUntil(instant.time_since_epoch());
  }
};

// Tones sound only for a person at a terminal; a scripted run stays silent and waits for none.
class MachineTone : public qv::ToneDevice {
 public:
  explicit MachineTone(bool audible) : audible_(audible) {}
  bool sounds() override { return audible_ && device_.sounds(); }
  void start(int frequencyHz, qv::Duration length) override {
    if (audible_) {
      device_.start(frequencyHz, length);
    }
  }
  void stop() override {
    if (audible_) {
      device_.stop();
    }
  }

 private:
  bool audible_;
  qv::platform::SoundToneDevice device_;
};

// What a run that ends deep inside needs to finish where it stands.
qv::ScreenConsole* runningConsole = nullptr;
qv::OpenFiles* runningFiles = nullptr;

// Every run ends here, at once rather than unwinding to main: the files hold no buffered
// bytes, the console is flushed here, and the terminal is given back by the exit handler.
[[noreturn]] void finishRun(int exitStatus) {
  runningFiles->closeAll();
  runningConsole->finish();
  std::exit(exitStatus);
}

// The run as a shell's job: Ctrl-Z stops it, and a continue is noticed once by each who asks.
class ShellJob : public qv::JobControl {
 public:
  void stop() override { qv::platform::stopAsJob(); }
  bool takeContinued() override { return seen(continuesSeen_); }
  static bool seen(int& continuesSeen) {
    const int continues = qv::platform::continuesSoFar();
    const bool continued = continues != continuesSeen;
    continuesSeen = continues;
    return continued;
  }

 private:
  int continuesSeen_ = 0;
};

// The width of the terminal on the output, asked again after each resize and each continue
// (a window resized while the run was stopped sent its signal to the shell).
class WindowWidth : public qv::TerminalWidth {
 public:
  explicit WindowWidth(int columns) : columns_(columns) {}
  std::optional<int> takeChanged() override {
    const int resizes = qv::platform::resizesSoFar();
    const int continues = qv::platform::continuesSoFar();
    if (resizes == resizesSeen_ && continues == continuesSeen_) {
      return std::nullopt;
    }
    resizesSeen_ = resizes;
    continuesSeen_ = continues;
    const int columns = qv::platform::terminalSize(kOutputFd).columns;
    if (columns == columns_) {
      return std::nullopt;
    }
    columns_ = columns;
    return columns;
  }

 private:
  int columns_;
  int resizesSeen_ = 0;
  int continuesSeen_ = 0;
};

// The screen is 80 columns wide; a terminal narrower than that at the start would wrap the
// rows at its own width and draw an edited answer over itself. A size it does not report runs
// as a wide one.
constexpr int kScreenColumns = 80;
bool isNarrowTerminal(const qv::platform::TerminalSize& size) {
  return size.columns > 0 && size.columns < kScreenColumns;
}

// Ends the run at once, with the message on the standard error and status 255, for what
// leaves nothing sound to go on with. The terminal is given back first.
[[noreturn]] void stopAtOnce(std::string_view message) {
  qv::platform::restoreTerminal();
  // A dump not yet in place is removed, locks and held signals are given back; nothing else
  // is left to finish. Given back before the message: a closed pipe met during a change left
  // SIGPIPE waiting, and a run that SIGPIPE ends says nothing, as any filter does.
  if (runningFiles != nullptr) {
    runningFiles->closeAll();
  }
  (void)qv::platform::writeAll(kErrorFd, message);
  std::_Exit(255);
}

// Output that cannot be written (a full disk, a closed pipe, an I/O error) stops the run at
// once: going on would change files with nobody told.
void writeOutput(std::string_view bytes) {
  const int error = qv::platform::writeAll(kOutputFd, bytes);
  if (error != 0) {
    stopAtOnce(std::string("qvedit: cannot write output: ") + qv::platform::errorText(error) +
               "\n");
  }
}

// Running out of memory ends the run as failed output does, wherever the allocation was: no
// file is changed after it, and the terminal is not left raw by an abort.
void outOfMemory() { stopAtOnce("qvedit: out of memory\n"); }

// The usage, its last line naming the manual as this system has it.
std::string usage() {
  return "usage: qvedit [--version | --help]\n"
         "qvedit views and edits the levels of a Quorvanestone ROM image: it shows a level's four\n"
         "header values, offers to change each in place, and draws its map. It also exports a\n"
         "level into a level dump and opens such dumps. It asks for everything it needs, and\n"
         "reads its two data files, qvobj2.dat and levels.dat, from the current directory.\n"
         "qvedit-demo DIRECTORY writes a made-up workspace to try it on.\n"
         "\n"
         "Answers, one a line, in this order:\n"
         "  r  ROM image (empty: quorvane.nes), level, then for each of time, crystals, x, y:\n"
         "     y and the new value, or n\n"
         "  c  ROM image, level name, level: writes the dump NAMELEVEL.ono\n"
         "  o  dump file name, then the four questions as for r\n"
         "\n"
         "Exit status: 0 all done, no failure; 1 a failure was reported (its file and reason\n"
         "on standard error); 2 an unknown argument; 130 Ctrl-C at a prompt; 255 the answers\n"
         "ran out or could not be used, or the output could not be written.\n" +
         qv::platform::manualLineOf("qvedit");
}

// --help, -h, and the system's own way of asking (/? on Windows).
bool asksForHelp(std::string_view argument) {
  return argument == "--help" || argument == "-h" || qv::platform::isSystemHelpRequest(argument);
}

// Whether the run's window closes when it ends: a console on both sides that belongs to the
// run alone (as after a double-click; never a shell's, never in pipe mode).
bool windowClosesWithRun() {
  return qv::platform::isTerminal(kInputFd) && qv::platform::isTerminal(kOutputFd) &&
         qv::platform::consoleProcessCount() == 1;
}

// An answer to the arguments in a window that closes with the run (a ROM image dropped onto
// qvedit.exe gives an unknown argument) stays until a key is pressed.
void waitBeforeWindowCloses() {
  if (!windowClosesWithRun()) {
    return;
  }
  const qv::platform::TerminalSession session(kInputFd, qv::platform::kRawInput, kOutputFd,
                                              qv::platform::kOutputAsItIs);
  if (session.rawModeError() != 0 ||
      qv::platform::writeAll(kOutputFd, qv::kCloseWindowMessage) != 0) {
    return;
  }
  (void)qv::platform::readSome(kInputFd, -1, qv::platform::kUnbreakableRead);
  (void)qv::platform::writeAll(kOutputFd, "\n");
}

// The program's own arguments, answered before the screen is touched; a run takes none. Gives
// the exit status of a run that ends with the answer, nothing for a run that goes on.
std::optional<int> answerArguments(int argc, char** argv) {
  if (argc <= 1) {
    return std::nullopt;
  }
  const std::string_view argument = argv[1];
  if (argc == 2 && (argument == "--version" || asksForHelp(argument))) {
    const std::string text =
        argument == "--version" ? std::string("qvedit " QVEDIT_VERSION "\n") : usage();
    const int error = qv::platform::writeAll(kOutputFd, text);
    if (error != 0) {
      const std::string message =
          std::string("qvedit: cannot write output: ") + qv::platform::errorText(error) + "\n";
      (void)qv::platform::writeAll(kErrorFd, message);
      return 255;
    }
    return 0;
  }
  const std::string_view unknown =
      argument == "--version" || asksForHelp(argument) ? std::string_view(argv[2]) : argument;
  std::string message = "qvedit: unknown argument ";
  message += unknown;
  message += "\n";
  message += usage();
  (void)qv::platform::writeAll(kErrorFd, message);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Before any file is opened: a file given descriptor 1 would receive the console's output.
  if (!qv::platform::openClosedStandardStreams()) {
    return 255;
  }
  if (const std::optional<int> status = answerArguments(argc, argv)) {
    waitBeforeWindowCloses();
    return *status;
  }
  qv::platform::ignoreFileSizeSignal();
  std::set_new_handler(outOfMemory);
  const bool inputIsKeyboard = qv::platform::isTerminal(kInputFd);
  const bool outputIsTerminal = qv::platform::isTerminal(kOutputFd);
  // The screen is drawn with escape sequences, and keys are read raw, only on a terminal that
  // takes them and is wide enough. Otherwise a keyboard types in the terminal's own line mode with
  // its own echo, and where that terminal is the output too the answers are not echoed a second
  // time.
  const qv::platform::TerminalSize size =
      outputIsTerminal ? qv::platform::terminalSize(kOutputFd) : qv::platform::TerminalSize{};
  const bool drawsScreen =
      outputIsTerminal && qv::platform::drawsEscapeSequences(kOutputFd) && !isNarrowTerminal(size);
  const bool echoedByTerminal = inputIsKeyboard && outputIsTerminal && !drawsScreen;
  qv::platform::TerminalSession session(
      kInputFd,
      inputIsKeyboard && drawsScreen ? qv::platform::kRawInput : qv::platform::kInputAsItIs,
      kOutputFd, drawsScreen ? qv::platform::kResetOutput : qv::platform::kOutputAsItIs);
  const bool keysAreRaw = inputIsKeyboard && drawsScreen && session.rawModeError() == 0;

  std::unique_ptr<qv::ScreenOutput> device;
  if (drawsScreen) {
    int continuesSeen = 0;
    const qv::platform::TerminalTraits traits = qv::platform::terminalTraits();
    device = std::make_unique<qv::TerminalRenderer>(
        writeOutput, [continuesSeen]() mutable { return ShellJob::seen(continuesSeen); }, size.rows,
        qv::TerminalAbilities{traits.colours, traits.cursorShape});
  } else {
    device = std::make_unique<qv::TranscriptOutput>(writeOutput);
  }
  qv::EchoedAnswerOutput echoedOutput(*device);
  qv::ScreenOutput* output = echoedByTerminal ? &echoedOutput : device.get();
  StandardInput input(keysAreRaw ? 1 : qv::platform::kReadAllThere);
  // A keyboard in the terminal's own line mode gives its lines as a pipe does, with the keys
  // its line editing does not know among them.
  qv::PipedAnswers piped(input);
  MachineClock clock;
  ShellJob job;
  WindowWidth width(size.columns);
  std::unique_ptr<qv::AnswerSource> lines;
  if (keysAreRaw) {
    lines = std::make_unique<qv::KeyboardAnswers>(input, clock, job, width);
  } else if (inputIsKeyboard) {
    lines = std::make_unique<qv::LineModeAnswers>(piped);
  } else {
    lines = std::make_unique<qv::PipedAnswers>(input);
  }
  qv::EchoedAnswers echoedAnswers(*lines, echoedOutput);
  qv::AnswerSource* answers = echoedByTerminal ? &echoedAnswers : lines.get();
  MachineTone tone(outputIsTerminal);
  qv::Tones tones(clock, tone, [&output] { output->flush(); });
  // The caller's lines go to the standard error unless it shows on the dialogue's own screen.
  const bool errorsBesideDialogue =
      !(outputIsTerminal && qv::platform::isSameTerminal(kOutputFd, kErrorFd));
  std::function<void(std::string_view)> toCaller;
  if (errorsBesideDialogue) {
    toCaller = [](std::string_view line) { (void)qv::platform::writeAll(kErrorFd, line); };
  }
  qv::ScreenConsole console(*output, *answers, tones, keysAreRaw && outputIsTerminal,
                            std::move(toCaller));
  qv::FileWitness witness;
  if (keysAreRaw && windowClosesWithRun()) {
    console.waitBeforeWindowCloses();
  }
  qv::OpenFiles files(witness);
  runningConsole = &console;
  runningFiles = &files;
  qv::setRunEndHandler(finishRun);
  qv::runQvedit(console, files, &witness);
}
