// Overflows its stack while the platform's terminal session holds the terminal: asks
// "deep? " in raw mode, and at the key recurses until the stack is gone. The crash handler
// must give the terminal back although the stack it would run on is used up.
#include <unistd.h>

#include <cstddef>

#include "platform/terminal.h"

namespace {

// Each call keeps a frame of its own and uses it after the call below returns, so that
// neither a tail call nor the optimiser takes the recursion away. The depth it stops at is
// never reached.
std::size_t deeper(std::size_t depth, std::size_t stop) {
  if (depth == stop) {
    return 0;
  }
  volatile char frame[512];
  frame[depth % sizeof frame] = static_cast<char>(depth);
  return deeper(depth + 1, stop) + static_cast<std::size_t>(frame[0]);
}

}  // namespace

int main(int argc, char**) {
  const qv::platform::TerminalSession session(STDIN_FILENO, qv::platform::kRawInput, STDOUT_FILENO,
                                              qv::platform::kResetOutput);
  if (session.rawModeError() != 0 || qv::platform::writeAll(STDOUT_FILENO, "deep? ") != 0) {
    return 1;
  }
  const qv::platform::ReadResult key =
      qv::platform::readSome(STDIN_FILENO, -1, qv::platform::kUnbreakableRead, 1);
  if (key.ended) {
    return 1;
  }
  return static_cast<int>(deeper(static_cast<std::size_t>(argc), static_cast<std::size_t>(-1)));
}
