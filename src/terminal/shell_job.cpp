/*
 * Passes stops to the platform and detects continues by comparing counts, so several between two
 * calls report once.
 */
#include "terminal/shell_job.h"

#include "platform/terminal.h"

namespace qv {

void ShellJob::stop() { platform::stopAsJob(); }

bool ShellJob::seen(int& continuesSeen) {
  const int continues = platform::continuesSoFar();
  const bool continued = continues != continuesSeen;
  continuesSeen = continues;
  return continued;
}

}  // namespace qv
