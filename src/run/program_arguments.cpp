/*
 * Answers the program's command line with direct writes to the standard streams, so no console
 * object has to exist yet. The arguments lead to one of three outcomes: nothing to answer, a
 * request met on the standard output, or a refusal on the standard error. The result goes back to
 * the caller as a status, and nothing here exits the process. The wait for a key is a separate
 * call, which belongs after the answer has been written and before the process ends.
 */
#include "run/program_arguments.h"

#include <string>

#include "base/run_end.h"
#include "console/answer_source.h"
#include "console/screen_console.h"
#include "platform/program_help.h"
#include "platform/standard_streams.h"
#include "platform/system_error.h"
#include "platform/terminal.h"
#include "run/program_end.h"

namespace qv {
namespace {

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
         platform::manualLineOf("qvedit");
}

// --help, -h, and the system's own way of asking (/? on Windows).
bool asksForHelp(std::string_view argument) {
  return argument == "--help" || argument == "-h" || platform::isSystemHelpRequest(argument);
}

}  // namespace

void waitBeforeWindowCloses() {
  if (!windowClosesWithRun()) {
    return;
  }
  // Raw input lets a single key end the wait, without Enter. It is set before the prompt, so a
  // terminal that refuses it is not asked for a key.
  const platform::TerminalSession session(platform::kStandardInput, platform::kRawInput,
                                          platform::kStandardOutput, platform::kOutputAsItIs);
  if (session.rawModeError() != 0 ||
      platform::writeAll(platform::kStandardOutput, kCloseWindowMessage) != 0) {
    return;
  }
  (void)platform::readSome(platform::kStandardInput, -1, kNotBreakable);
  (void)platform::writeAll(platform::kStandardOutput, "\n");
}

std::optional<int> answerArguments(int argc, char** argv, std::string_view version) {
  // Also covers an argc of 0, where argv[1] must not be read.
  if (argc <= 1) {
    return std::nullopt;
  }
  const std::string_view argument = argv[1];
  // A known argument counts only when it stands alone: "--help x" has an argc of 3 and is refused
  // below.
  if (argc == 2 && (argument == "--version" || asksForHelp(argument))) {
    const std::string text =
        argument == "--version" ? "qvedit " + std::string(version) + "\n" : usage();
    const int error = platform::writeAll(platform::kStandardOutput, text);
    if (error != 0) {
      const std::string message =
          std::string("qvedit: cannot write output: ") + platform::errorText(error) + "\n";
      (void)platform::writeAll(platform::kStandardError, message);
      return kEndedByFailure;
    }
    return 0;
  }
  // A known first argument gets here only with an argc of at least 3, so argv[2] exists.
  // "--version x" names x, while "x --help" names x as the first argument.
  const std::string_view unknown =
      argument == "--version" || asksForHelp(argument) ? std::string_view(argv[2]) : argument;
  std::string message = "qvedit: unknown argument ";
  message += unknown;
  message += "\n";
  message += usage();
  (void)platform::writeAll(platform::kStandardError, message);
  return 2;
}

}  // namespace qv
