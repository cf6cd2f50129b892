#include <string_view>

#include "platform/terminal.h"

namespace qv::platform {

TerminalTraits traitsOf(const char* term, const char* noColor) {
  TerminalTraits traits;
  // https://no-color.org: set and not empty, whatever its value.
  if (noColor != nullptr && *noColor != '\0') {
    traits.colours = false;
  }
  const std::string_view name = term != nullptr ? term : "";
  // terminfo's names for the monochrome variants, and the DEC terminals that had no colour.
  if (name.ends_with("-mono") || name.ends_with("-m") || name == "vt100" || name == "vt102" ||
      name == "vt220") {
    traits.colours = false;
  }
  if (name == "linux" || name.starts_with("linux-")) {
    traits.cursorShape = false;
  }
  return traits;
}

}  // namespace qv::platform
