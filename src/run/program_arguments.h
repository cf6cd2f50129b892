#pragma once

#include <optional>
#include <string_view>

namespace qv {

// The program's own arguments, answered before the screen is touched; a run takes none.
// --version prints "qvedit VERSION", the help (--help, -h, and /? on Windows) the usage, both on
// the standard output (255 when that cannot be written, with the reason on the standard error);
// anything else is an unknown argument, named on the standard error with the usage (2). Gives the
// exit status of a run that ends with the answer, nothing for a run that goes on.
std::optional<int> answerArguments(int argc, char** argv, std::string_view version);

// An answer to the arguments in a window that closes with the run (a ROM image dropped onto
// qvedit.exe gives an unknown argument) stays until a key is pressed.
void waitBeforeWindowCloses();

}  // namespace qv
