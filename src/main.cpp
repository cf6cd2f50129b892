// Wires the platform's devices to the run flow: which console the standard streams make (a
// drawn screen with raw keys, a terminal's line mode, or pipes), the run's files and its end.
#include <memory>
#include <new>
#include <optional>

#include "base/run_end.h"
#include "console/answer_source.h"
#include "console/caller_lines.h"
#include "console/echoed_answers.h"
#include "console/machine_clock.h"
#include "console/machine_tone.h"
#include "console/screen_console.h"
#include "console/standard_input.h"
#include "console/tones.h"
#include "files/file_witness.h"
#include "files/open_files.h"
#include "platform/signals.h"
#include "platform/standard_streams.h"
#include "platform/terminal.h"
#include "run/program_arguments.h"
#include "run/program_end.h"
#include "run/run_flow.h"
#include "terminal/keyboard_answers.h"
#include "terminal/line_mode_answers.h"
#include "terminal/shell_job.h"
#include "terminal/terminal_renderer.h"
#include "terminal/terminal_width.h"
#include "terminal/window_width.h"
#include "transcript/piped_answers.h"
#include "transcript/transcript_output.h"

namespace {

constexpr int kInputFd = qv::platform::kStandardInput;
constexpr int kOutputFd = qv::platform::kStandardOutput;

}  // namespace

int main(int argc, char** argv) {
  // Before any file is opened: a file given descriptor 1 would receive the console's output.
  if (!qv::platform::openClosedStandardStreams()) {
    return qv::kEndedByFailure;
  }
  if (const std::optional<int> status = qv::answerArguments(argc, argv, QVEDIT_VERSION)) {
    qv::waitBeforeWindowCloses();
    return *status;
  }
  qv::platform::ignoreFileSizeSignal();
  std::set_new_handler(qv::outOfMemory);
  const bool inputIsKeyboard = qv::platform::isTerminal(kInputFd);
  const bool outputIsTerminal = qv::platform::isTerminal(kOutputFd);
  // The screen is drawn with escape sequences, and keys are read raw, only on a terminal that
  // takes them and is wide enough. Otherwise a keyboard types in the terminal's own line mode with
  // its own echo, and where that terminal is the output too the answers are not echoed a second
  // time.
  const qv::platform::TerminalSize size =
      outputIsTerminal ? qv::platform::terminalSize(kOutputFd) : qv::platform::TerminalSize{};
  const bool drawsScreen = outputIsTerminal && qv::platform::drawsEscapeSequences(kOutputFd) &&
                           !qv::isNarrowTerminal(size.columns);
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
        qv::writeOutput, [continuesSeen]() mutable { return qv::ShellJob::seen(continuesSeen); },
        size.rows, qv::TerminalAbilities{traits.colours, traits.cursorShape});
  } else {
    device = std::make_unique<qv::TranscriptOutput>(qv::writeOutput);
  }
  qv::EchoedAnswerOutput echoedOutput(*device);
  qv::ScreenOutput* output = echoedByTerminal ? &echoedOutput : device.get();
  qv::StandardInput input(keysAreRaw ? 1 : qv::platform::kLargestRead);
  // A keyboard in the terminal's own line mode gives its lines as a pipe does, with the keys
  // its line editing does not know among them.
  qv::PipedAnswers piped(input);
  qv::MachineClock clock;
  qv::ShellJob job;
  qv::WindowWidth width(kOutputFd, size.columns);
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
  qv::MachineTone tone(outputIsTerminal);
  qv::Tones tones(clock, tone, [&output] { output->flush(); });
  qv::ScreenConsole console(*output, *answers, tones, keysAreRaw && outputIsTerminal,
                            qv::callerLinesBeside(outputIsTerminal));
  qv::FileWitness witness;
  if (keysAreRaw && qv::windowClosesWithRun()) {
    console.waitBeforeWindowCloses();
  }
  qv::OpenFiles files(witness);
  qv::endRunsHere(console, files);
  qv::runQvedit(console, files, &witness);
}
