/*
 * Recognises no text as a system help request, and words the manual page line.
 */
#include "platform/program_help.h"

namespace qv::platform {

bool isSystemHelpRequest(std::string_view) { return false; }

std::string manualLineOf(std::string_view program) {
  return "The manual page: " + std::string(program) + "(1).\n";
}

}  // namespace qv::platform
