/*
 * Recognises exactly /? as a help request and builds the line that names the manual.
 */
#include "platform/program_help.h"

namespace qv::platform {

bool isSystemHelpRequest(std::string_view argument) { return argument == "/?"; }

std::string manualLineOf(std::string_view program) {
  return "The manual: " + std::string(program) + ".html, beside " + std::string(program) +
         ".exe.\n";
}

}  // namespace qv::platform
