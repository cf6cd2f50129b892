#include "run/program_end.h"

#include <cstdlib>
#include <string>

#include "base/run_end.h"
#include "platform/standard_streams.h"
#include "platform/system_error.h"
#include "platform/terminal.h"

namespace qv {
namespace {

// What a run that ends deep inside needs to finish where it stands.
ScreenConsole* runningConsole = nullptr;
OpenFiles* runningFiles = nullptr;

[[noreturn]] void finishRun(int exitStatus) {
  runningFiles->closeAll();
  runningConsole->finish();
  std::exit(exitStatus);
}

// Ends the run at once, with the message on the standard error and status 255, for what
// leaves nothing sound to go on with. The terminal is given back first.
[[noreturn]] void stopAtOnce(std::string_view message) {
  platform::restoreTerminal();
  // A dump not yet in place is removed, locks and held signals are given back; nothing else
  // is left to finish. Given back before the message: a closed pipe met during a change left
  // SIGPIPE waiting, and a run that SIGPIPE ends says nothing, as any filter does.
  if (runningFiles != nullptr) {
    runningFiles->closeAll();
  }
  (void)platform::writeAll(platform::kStandardError, message);
  std::_Exit(kEndedByFailure);
}

}  // namespace

void endRunsHere(ScreenConsole& console, OpenFiles& files) {
  runningConsole = &console;
  runningFiles = &files;
  setRunEndHandler(finishRun);
}

void writeOutput(std::string_view bytes) {
  const int error = platform::writeAll(platform::kStandardOutput, bytes);
  if (error != 0) {
    stopAtOnce(std::string("qvedit: cannot write output: ") + platform::errorText(error) + "\n");
  }
}

void outOfMemory() { stopAtOnce("qvedit: out of memory\n"); }

bool windowClosesWithRun() {
  return platform::isTerminal(platform::kStandardInput) &&
         platform::isTerminal(platform::kStandardOutput) && platform::consoleProcessCount() == 1;
}

}  // namespace qv
