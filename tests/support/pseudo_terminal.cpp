/*
 * Finds out, by opening and closing both ends of a pseudo-terminal, whether one can be had here,
 * and reads from the environment whether the tests run under CI.
 */
#include "support/pseudo_terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace qv::test {

std::optional<std::string> whyNoPseudoTerminal() {
  static const std::optional<std::string> why = []() -> std::optional<std::string> {
    // O_NOCTTY, here and below, keeps the trial from giving the test process a controlling
    // terminal.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) {
      return "no pseudo-terminal can be opened here (/dev/ptmx: " +
             std::string(std::strerror(errno)) + ")";
    }
    std::optional<std::string> problem;
    const char* name = grantpt(master) == 0 && unlockpt(master) == 0 ? ptsname(master) : nullptr;
    const int slave = name != nullptr ? open(name, O_RDWR | O_NOCTTY) : -1;
    if (slave < 0) {
      // The text is built before the master is closed, since close may change errno.
      problem = "no pseudo-terminal can be opened here (its far end under /dev/pts: " +
                std::string(std::strerror(errno)) + ")";
    } else {
      close(slave);
    }
    close(master);
    return problem;
  }();
  return why;
}

bool underCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

}  // namespace qv::test
