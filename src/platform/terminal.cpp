#include "platform/terminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace qv::platform {
namespace {

// Cancels an escape sequence the signal may have cut in two (CAN), resets the attributes and
// shows the cursor.
constexpr char kResetBytes[] = "\x18\x1b[0m\x1b[?25h";

constexpr int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGABRT};

// What the signal handlers need, set before they are installed.
struct SavedTerminal {
  termios settings{};
  int inputFd = -1;
  int outputFd = -1;
  volatile std::sig_atomic_t rawActive = 0;
  volatile std::sig_atomic_t resetPending = 0;
};
SavedTerminal g_saved;

volatile std::sig_atomic_t g_breakableRead = 0;
volatile std::sig_atomic_t g_breakAsked = 0;

void onSignal(int signal) {
  if (signal == SIGINT && g_breakableRead) {
    g_breakAsked = 1;
    return;
  }
  restoreTerminal();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void restoreAtExit() { restoreTerminal(); }

void installHandlers() {
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a SIGINT must end the wait of a breakable read.
  action.sa_flags = 0;
  for (const int signal : kHandledSignals) {
    struct sigaction previous {};
    sigaction(signal, nullptr, &previous);
    // A signal ignored by whoever started us stays ignored.
    if (previous.sa_handler != SIG_IGN) {
      sigaction(signal, &action, nullptr);
    }
  }
}

int enterRawMode(int fd) {
  termios raw{};
  if (tcgetattr(fd, &raw) != 0) {
    return errno;
  }
  g_saved.settings = raw;
  g_saved.inputFd = fd;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
  raw.c_cflag |= CS8;
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // TCSANOW, not TCSAFLUSH: keys typed before the run started are kept for its prompts.
  if (tcsetattr(fd, TCSANOW, &raw) != 0) {
    return errno;
  }
  g_saved.rawActive = 1;
  return 0;
}

}  // namespace

bool isTerminal(int fd) { return isatty(fd) == 1; }

int writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

ReadResult readSome(int fd, int timeoutMs, bool breakable) {
  ReadResult result;
  g_breakAsked = 0;
  g_breakableRead = breakable ? 1 : 0;
  // The wait is cut into slices, so that a SIGINT that comes just before poll() starts
  // waiting is still seen soon.
  constexpr int kSliceMs = 100;
  int leftMs = timeoutMs;
  for (;;) {
    if (g_breakAsked) {
      result.interrupted = true;
      break;
    }
    const int sliceMs = leftMs < 0 ? kSliceMs : (leftMs < kSliceMs ? leftMs : kSliceMs);
    pollfd watched{fd, POLLIN, 0};
    const int ready = poll(&watched, 1, sliceMs);
    if (ready < 0) {
      if (errno == EINTR) {
        continue;
      }
      result.ended = true;
      result.error = errno;
      break;
    }
    if (ready == 0) {
      if (leftMs >= 0) {
        leftMs -= sliceMs;
        if (leftMs <= 0) {
          result.timedOut = true;
          break;
        }
      }
      continue;
    }
    char buffer[4096];
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR || errno == EAGAIN) {
        continue;
      }
      result.ended = true;
      result.error = errno;
      break;
    }
    if (count == 0) {
      result.ended = true;
      break;
    }
    result.bytes.assign(buffer, static_cast<std::size_t>(count));
    break;
  }
  g_breakableRead = 0;
  return result;
}

TerminalSession::TerminalSession(int inputFd, bool rawInput, int outputFd, bool resetOutput) {
  if (resetOutput) {
    g_saved.outputFd = outputFd;
    g_saved.resetPending = 1;
  }
  installHandlers();
  std::atexit(restoreAtExit);
  if (rawInput) {
    rawModeError_ = enterRawMode(inputFd);
  }
}

TerminalSession::~TerminalSession() { restoreTerminal(); }

void restoreTerminal() {
  if (g_saved.resetPending) {
    g_saved.resetPending = 0;
    // Don't check the result: it is too late to report anything.
    (void)write(g_saved.outputFd, kResetBytes, sizeof kResetBytes - 1);
  }
  if (g_saved.rawActive) {
    g_saved.rawActive = 0;
    // TCSADRAIN: what was written is shown first, and keys typed ahead stay for the shell.
    (void)tcsetattr(g_saved.inputFd, TCSADRAIN, &g_saved.settings);
  }
}

}  // namespace qv::platform
