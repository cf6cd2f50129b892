#include "platform/terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string_view>

#include "platform/posix/system_calls.h"

namespace qv::platform {
namespace {

// Cancels an escape sequence the signal may have cut in two (CAN), resets the attributes,
// erases the screen below the cursor in the terminal's own colours, shows the cursor and gives
// it the shape the user configured; the Linux console, which knows no cursor shape sequence,
// is left the shape it has.
constexpr char kResetBytes[] = "\x18\x1b[0m\x1b[J\x1b[?25h\x1b[0 q";
constexpr char kResetBytesWithoutShape[] = "\x18\x1b[0m\x1b[J\x1b[?25h";

// Every signal whose default action ends the process, the real-time ones aside, but SIGXFSZ (a
// write past the file size limit is a failed write, not an end) and SIGKILL (which cannot be
// caught).
constexpr int kEndingSignals[] = {
    SIGINT,    SIGTERM,   SIGHUP,  SIGQUIT, SIGPIPE, SIGABRT, SIGALRM, SIGUSR1, SIGUSR2,
    SIGXCPU,   SIGVTALRM, SIGPROF, SIGSYS,  SIGTRAP, SIGBUS,  SIGFPE,  SIGILL,  SIGSEGV,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

// What the signal handlers need, set before they are installed.
struct SavedTerminal {
  termios settings{};
  termios raw{};
  int inputFd = -1;
  int outputFd = -1;
  std::string_view resetBytes = kResetBytes;
  volatile std::sig_atomic_t wantsRaw = 0;
  volatile std::sig_atomic_t rawActive = 0;
  volatile std::sig_atomic_t resetPending = 0;
};
SavedTerminal g_saved;

volatile std::sig_atomic_t g_breakableRead = 0;
volatile std::sig_atomic_t g_breakAsked = 0;
// Counts the continues after a stop; a stop by SIGTSTP is handled whole by its own handler.
volatile std::sig_atomic_t g_continues = 0;
volatile std::sig_atomic_t g_stopping = 0;
std::sig_atomic_t g_continuesRead = 0;
volatile std::sig_atomic_t g_resizes = 0;
std::sig_atomic_t g_resizesRead = 0;

struct sigaction g_previous[NSIG];

void writeResetBytes() {
  if (g_saved.resetPending) {
    // Written whole where the terminal takes it; a failure ends the attempt, since nothing
    // could be reported from here (a signal handler may be the caller: errno is kept).
    const int savedErrno = errno;
    const char* next = g_saved.resetBytes.data();
    std::size_t left = g_saved.resetBytes.size();
    while (left > 0) {
      const ssize_t written = write(g_saved.outputFd, next, left);
      if (written < 0 && errno == EINTR) {
        continue;
      }
      if (written <= 0) {
        break;
      }
      next += written;
      left -= static_cast<std::size_t>(written);
    }
    errno = savedErrno;
  }
}

// tcsetattr, again after a stop cut it short: a run started in the background stops on
// SIGTTOU inside the call, which then fails with EINTR once fg has continued it.
int setAttributes(int fd, int when, const termios& settings) {
  int result = 0;
  do {
    result = tcsetattr(fd, when, &settings);
  } while (result != 0 && errno == EINTR);
  return result;
}

void giveTerminalBack() {
  writeResetBytes();
  if (g_saved.rawActive) {
    g_saved.rawActive = 0;
    // TCSADRAIN: what was written is shown first, and keys typed ahead stay for the shell.
    (void)setAttributes(g_saved.inputFd, TCSADRAIN, g_saved.settings);
  }
}

int enterRawMode(int fd) {
  termios raw{};
  int got = 0;
  do {
    got = tcgetattr(fd, &raw);
  } while (got != 0 && errno == EINTR);
  if (got != 0) {
    return errno;
  }
  g_saved.settings = raw;
  g_saved.inputFd = fd;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
  raw.c_cflag |= CS8;
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  g_saved.raw = raw;
  // TCSANOW, not TCSAFLUSH: keys typed before the run started are kept for its prompts.
  if (setAttributes(fd, TCSANOW, raw) != 0) {
    return errno;
  }
  g_saved.rawActive = 1;
  return 0;
}

// After a continue: raw mode again, if the run had it and is in the terminal's foreground.
// False for a run with raw mode continued in the background (bg, or SIGCONT from outside while
// the shell has the terminal): that continue is not counted, so nothing is drawn over the
// shell's line; the run stops when it waits for keys (stoppedForTerminal), and is taken back
// here when fg continues it.
bool takeTerminalBack() {
  if (!g_saved.wantsRaw) {
    return true;
  }
  const pid_t foreground = tcgetpgrp(g_saved.inputFd);
  if (foreground != getpgrp()) {
    // -1: the input is not the run's controlling terminal, so no shell moves the run off it.
    return foreground == -1;
  }
  if (g_saved.rawActive) {
    // Stopped without being asked (SIGSTOP): the settings saved at the start still hold, and
    // whatever the shell set meanwhile is replaced.
    (void)setAttributes(g_saved.inputFd, TCSANOW, g_saved.raw);
  } else {
    // Given back before the stop: the settings are saved afresh, as the user may have
    // changed them (stty) meanwhile.
    (void)enterRawMode(g_saved.inputFd);
  }
  return true;
}

void install(int signal, void (*handler)(int, siginfo_t*, void*)) {
  struct sigaction action {};
  action.sa_sigaction = handler;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a SIGINT must end the wait of a breakable read. SA_ONSTACK: a stack
  // overflow's SIGSEGV finds no room on the stack that overflowed.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigaction(signal, &action, nullptr);
}

// The handlers' own stack, so that the terminal is given back after a stack overflow too;
// giving it back takes a few calls, far less than this.
alignas(16) char g_handlerStack[64 * 1024];

// Gives the handlers their stack, unless the run found one in place (a sanitizer's, which its
// own handlers need).
void giveHandlersAStack() {
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) {
    return;
  }
  stack_t own{};
  own.ss_sp = g_handlerStack;
  own.ss_size = sizeof g_handlerStack;
  (void)sigaltstack(&own, nullptr);
}

void onEndingSignal(int signal, siginfo_t* info, void*) {
  if (signal == SIGINT && g_breakableRead) {
    g_breakAsked = 1;
    return;
  }
  restoreTerminal();
  const bool isFault =
      signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL;
  if (isFault && info != nullptr && info->si_code > 0) {
    // A fault of the program itself: it comes again when the handler returns, now to the
    // action the run found (a sanitizer's report, or the default).
    sigaction(signal, &g_previous[signal], nullptr);
    return;
  }
  // A signal sent: its default action, once the handler returns.
  std::signal(signal, SIG_DFL);
  (void)raise(signal);
}

void onStop(int, siginfo_t*, void*) {
  const int savedErrno = errno;
  g_stopping = 1;
  giveTerminalBack();
  std::signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  // The whole process group stops, as the terminal's own Ctrl-Z would stop it: a wrapper that
  // started the run (a script, make, time) stops with it, and the shell sees the job stopped.
  // Stopping alone, the run would leave the wrapper waiting in the foreground, with the shell
  // waiting for the wrapper.
  (void)kill(0, SIGTSTP);
  // The stop takes effect here, once the signal is no longer blocked; the run goes on from
  // here when it is continued.
  (void)sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  install(SIGTSTP, onStop);
  if (takeTerminalBack()) {
    g_continues = g_continues + 1;
  }
  g_stopping = 0;
  errno = savedErrno;
}

void onContinue(int, siginfo_t*, void*) {
  if (g_stopping) {
    return;
  }
  const int savedErrno = errno;
  if (takeTerminalBack()) {
    g_continues = g_continues + 1;
  }
  errno = savedErrno;
}

void onResize(int, siginfo_t*, void*) { g_resizes = g_resizes + 1; }

void restoreAtExit() { restoreTerminal(); }

// SIGINT is the break at a prompt in every run. The others are caught only where there is a
// terminal to give back: without one their default actions already do what the handlers would,
// and a piped run is spared some hundred system calls at its start.
void installHandlers(bool holdsTerminal) {
  const auto installUnlessIgnored = [](int signal, void (*handler)(int, siginfo_t*, void*)) {
    sigaction(signal, nullptr, &g_previous[signal]);
    // A signal ignored by whoever started us stays ignored.
    if (g_previous[signal].sa_handler != SIG_IGN) {
      install(signal, handler);
    }
  };
  installUnlessIgnored(SIGINT, onEndingSignal);
  if (!holdsTerminal) {
    return;
  }
  giveHandlersAStack();
  for (const int signal : kEndingSignals) {
    if (signal != SIGINT) {
      installUnlessIgnored(signal, onEndingSignal);
    }
  }
  // The real-time signals end a process by default too; their numbers are known only at run
  // time.
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
    installUnlessIgnored(signal, onEndingSignal);
  }
  installUnlessIgnored(SIGTSTP, onStop);
  installUnlessIgnored(SIGCONT, onContinue);
}

// A resize is counted for the line editor, which follows the width. The calls it lands in
// are restarted (the file layer's too); the wait for keys ends, as ppoll is never restarted.
void watchResizes() {
  struct sigaction action {};
  action.sa_sigaction = onResize;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigaction(SIGWINCH, &action, nullptr);
}

// A run in raw mode that waits for keys while in the background (continued there by bg or a
// SIGCONT from outside) stops as a job that reads there does (SIGTTIN): fg then continues it,
// which takes the terminal back. Waiting instead, it would never learn that fg gave it the
// terminal, as a shell sends no SIGCONT to a job that is running. True after such a stop.
bool stoppedForTerminal(int fd) {
  const pid_t foreground = tcgetpgrp(fd);
  if (!g_saved.wantsRaw || foreground == -1 || foreground == getpgrp()) {
    return false;
  }
  struct sigaction current {};
  sigset_t blocked;
  if (sigaction(SIGTTIN, nullptr, &current) != 0 || current.sa_handler == SIG_IGN ||
      sigprocmask(SIG_BLOCK, nullptr, &blocked) != 0 || sigismember(&blocked, SIGTTIN) == 1) {
    // It cannot stop: it waits, as before.
    return false;
  }
  (void)raise(SIGTTIN);
  return true;
}

}  // namespace

bool isTerminal(int fd) { return isatty(fd) == 1; }

bool isSameTerminal(int fd, int otherFd) {
  struct stat one {};
  struct stat other {};
  return isTerminal(fd) && isTerminal(otherFd) && fstat(fd, &one) == 0 &&
         fstat(otherFd, &other) == 0 && one.st_rdev == other.st_rdev;
}

bool drawsEscapeSequences(int) {
  const char* term = std::getenv("TERM");
  return term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
}

int writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = sys::write(fd, bytes.data(), bytes.size());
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

namespace {

// Waits until fd can be read, the time left is up or a signal lets the wait end, with the
// signal mask set to mask for the wait alone. ppoll where the system has it; pselect does the
// same where it has not (macOS), for a descriptor below FD_SETSIZE, as a terminal's is.
int waitForInput(int fd, const timespec* left, const sigset_t* mask) {
#if QVEDIT_WAIT_WITH_PSELECT
  if (fd < 0 || fd >= FD_SETSIZE) {
    errno = EINVAL;
    return -1;
  }
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(fd, &readable);
  return pselect(fd + 1, &readable, nullptr, nullptr, left, mask);
#else
  pollfd input{fd, POLLIN, 0};
  return ppoll(&input, 1, left, mask);
#endif
}

}  // namespace

void openBreakWindow() {
  g_breakAsked = 0;
  g_breakableRead = 1;
}

ReadResult readSome(int fd, int timeoutMs, bool breakable, std::size_t maxBytes) {
  ReadResult result;
  // The signals whose handlers end a wait are held while the flags they set are looked at,
  // and let in only inside the wait: one that lands between the look and the wait ends the wait
  // at once, so the wait needs no slices to catch it.
  sigset_t watched;
  sigemptyset(&watched);
  sigaddset(&watched, SIGINT);
  sigaddset(&watched, SIGTSTP);
  sigaddset(&watched, SIGCONT);
  sigaddset(&watched, SIGWINCH);
  sigset_t before;
  (void)sigprocmask(SIG_BLOCK, &watched, &before);
  // A break asked for since the window was opened is kept for this read.
  if (!breakable || !g_breakableRead) {
    g_breakAsked = 0;
  }
  g_breakableRead = breakable ? 1 : 0;
  timespec deadline{};
  if (timeoutMs > 0) {
    (void)clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += timeoutMs / 1000;
    deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1'000'000L;
    if (deadline.tv_nsec >= 1'000'000'000L) {
      deadline.tv_sec += 1;
      deadline.tv_nsec -= 1'000'000'000L;
    }
  }
  for (;;) {
    if (g_breakAsked) {
      result.interrupted = true;
      break;
    }
    if (g_continues != g_continuesRead) {
      // Also a continue that came between reads: the caller may have missed it.
      g_continuesRead = g_continues;
      break;
    }
    if (g_resizes != g_resizesRead) {
      g_resizesRead = g_resizes;
      break;
    }
    if (stoppedForTerminal(fd)) {
      continue;
    }
    timespec left{};
    if (timeoutMs > 0) {
      timespec now{};
      (void)clock_gettime(CLOCK_MONOTONIC, &now);
      left.tv_sec = deadline.tv_sec - now.tv_sec;
      left.tv_nsec = deadline.tv_nsec - now.tv_nsec;
      if (left.tv_nsec < 0) {
        left.tv_sec -= 1;
        left.tv_nsec += 1'000'000'000L;
      }
      if (left.tv_sec < 0) {
        left = timespec{};
      }
    }
    const int ready = waitForInput(fd, timeoutMs < 0 ? nullptr : &left, &before);
    if (ready < 0) {
      if (errno == EINTR) {
        continue;
      }
      result.ended = true;
      break;
    }
    if (ready == 0) {
      break;
    }
    char buffer[kReadAllThere];
    const std::size_t wanted = maxBytes < sizeof buffer ? maxBytes : sizeof buffer;
    const ssize_t count = read(fd, buffer, wanted > 0 ? wanted : 1);
    if (count < 0) {
      if (errno == EINTR || errno == EAGAIN) {
        continue;
      }
      result.ended = true;
      break;
    }
    if (count == 0) {
      result.ended = true;
      break;
    }
    result.bytes.assign(buffer, static_cast<std::size_t>(count));
    if (static_cast<std::size_t>(count) == wanted) {
      int waiting = 0;
      result.moreWaiting = ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0;
    }
    break;
  }
  g_breakableRead = 0;
  (void)sigprocmask(SIG_SETMASK, &before, nullptr);
  return result;
}

TerminalSession::TerminalSession(int inputFd, SessionInput input, int outputFd,
                                 SessionOutput output) {
  const bool rawInput = input == SessionInput::raw;
  const bool resetOutput = output == SessionOutput::reset;
  if (resetOutput) {
    g_saved.outputFd = outputFd;
    g_saved.resetBytes = terminalTraits().cursorShape ? kResetBytes : kResetBytesWithoutShape;
    g_saved.resetPending = 1;
  }
  g_saved.inputFd = inputFd;
  installHandlers(rawInput || resetOutput);
  std::atexit(restoreAtExit);
  if (rawInput) {
    rawModeError_ = enterRawMode(inputFd);
    g_saved.wantsRaw = rawModeError_ == 0 ? 1 : 0;
    if (rawModeError_ == 0) {
      watchResizes();
    }
  }
}

TerminalSession::~TerminalSession() { restoreTerminal(); }

TerminalSize terminalSize(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0) {
    return {};
  }
  return {size.ws_col, size.ws_row};
}

void restoreTerminal() {
  g_saved.wantsRaw = 0;
  giveTerminalBack();
  g_saved.resetPending = 0;
}

void stopAsJob() {
  struct sigaction current {};
  sigaction(SIGTSTP, nullptr, &current);
  // Where the run's starter ignores SIGTSTP (no job control), Ctrl-Z does nothing.
  if (current.sa_handler != SIG_IGN) {
    (void)raise(SIGTSTP);
  }
}

int continuesSoFar() { return static_cast<int>(g_continues); }

int consoleProcessCount() { return 0; }

int resizesSoFar() { return static_cast<int>(g_resizes); }

TerminalTraits terminalTraits() { return traitsOf(std::getenv("TERM"), std::getenv("NO_COLOR")); }

}  // namespace qv::platform
