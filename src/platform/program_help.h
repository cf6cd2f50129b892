#pragma once

#include <string>
#include <string_view>

namespace qv::platform {

// Whether the argument asks for a program's help in this system's own way, besides -h and
// --help: /? on Windows; nothing on a POSIX system, where /? is a path.
bool isSystemHelpRequest(std::string_view argument);

// Where the user of this system finds a program's whole manual, as the help's last line says
// it: "The manual page: qvedit(1)." on a POSIX system; on Windows, whose zip has no manual
// pages, the HTML manual beside the program.
std::string manualLineOf(std::string_view program);

}  // namespace qv::platform
