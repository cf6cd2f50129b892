#include "platform/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "support/pseudo_terminal.h"

namespace qv::platform {
namespace {

struct Pipe {
  Pipe() { EXPECT_EQ(0, pipe(fds)); }
  ~Pipe() {
    closeRead();
    closeWrite();
  }
  void closeRead() {
    if (fds[0] >= 0) {
      close(fds[0]);
      fds[0] = -1;
    }
  }
  void closeWrite() {
    if (fds[1] >= 0) {
      close(fds[1]);
      fds[1] = -1;
    }
  }
  int fds[2] = {-1, -1};
};

// Runs body in a child process (signal handlers and terminal settings stay there) and
// returns its wait status. meanwhile runs once the child has called ready().
Pipe* g_readyPipe = nullptr;
void ready() { (void)writeAll(g_readyPipe->fds[1], "r"); }

int inChild(const std::function<int()>& body, const std::function<void(pid_t)>& meanwhile = {}) {
  Pipe readiness;
  g_readyPipe = &readiness;
  const pid_t child = fork();
  if (child == 0) {
    _exit(body());
  }
  if (meanwhile) {
    (void)readSome(readiness.fds[0], 10'000, kUnbreakableRead);
    // The child goes on from ready() into the wait the signal is meant for.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    meanwhile(child);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

TEST(Terminal, WritesAllBytesAndReadsWhatIsThere) {
  Pipe p;
  const std::string big(200'000, 'x');
  std::thread writer([&] {
    EXPECT_EQ(0, writeAll(p.fds[1], big));
    p.closeWrite();
  });
  std::string got;
  for (;;) {
    ReadResult r = readSome(p.fds[0], -1, kUnbreakableRead);
    if (r.ended) {
      break;
    }
    got += r.bytes;
  }
  writer.join();
  EXPECT_EQ(big, got);
}

TEST(Terminal, ReadTimesOutWithNothing) {
  Pipe p;
  const ReadResult r = readSome(p.fds[0], 30, kUnbreakableRead);
  EXPECT_FALSE(r.ended);
  EXPECT_FALSE(r.interrupted);
  EXPECT_TRUE(r.bytes.empty());
  const ReadResult now = readSome(p.fds[0], 0, kUnbreakableRead);
  EXPECT_FALSE(now.ended);
  EXPECT_TRUE(now.bytes.empty());
}

TEST(Terminal, AReadTakesNoMoreThanItIsAskedAndTellsWhatIsLeft) {
  Pipe p;
  ASSERT_EQ(0, writeAll(p.fds[1], "abc"));
  const ReadResult one = readSome(p.fds[0], -1, kUnbreakableRead, 1);
  EXPECT_EQ("a", one.bytes);
  EXPECT_TRUE(one.moreWaiting);
  const ReadResult rest = readSome(p.fds[0], -1, kUnbreakableRead);
  EXPECT_EQ("bc", rest.bytes);
  EXPECT_FALSE(rest.moreWaiting);
  ASSERT_EQ(0, writeAll(p.fds[1], "d"));
  const ReadResult last = readSome(p.fds[0], -1, kUnbreakableRead, 1);
  EXPECT_EQ("d", last.bytes);
  EXPECT_FALSE(last.moreWaiting) << "nothing is left behind the last byte";
}

TEST(Terminal, WriteToAClosedPipeReportsTheError) {
  Pipe p;
  p.closeRead();
  signal(SIGPIPE, SIG_IGN);
  EXPECT_EQ(EPIPE, writeAll(p.fds[1], "x"));
  signal(SIGPIPE, SIG_DFL);
}

TEST(Terminal, SigintDuringABreakableReadIsABreak) {
  Pipe p;
  const int status = inChild(
      [&] {
        TerminalSession session(p.fds[0], kInputAsItIs, 1, kOutputAsItIs);
        ready();
        const ReadResult r = readSome(p.fds[0], -1, kBreakableRead);
        return r.interrupted ? 42 : 1;
      },
      [](pid_t child) { kill(child, SIGINT); });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(42, WEXITSTATUS(status));
}

// The prompt is written, then the wait begins: a SIGINT in between is the break too, as the
// user saw the prompt (with a terminal in line mode, even the typing) before pressing Ctrl-C.
TEST(Terminal, SigintBetweenThePromptAndTheBreakableReadIsABreak) {
  Pipe p;
  const int status = inChild([&] {
    TerminalSession session(p.fds[0], kInputAsItIs, 1, kOutputAsItIs);
    openBreakWindow();
    (void)raise(SIGINT);
    const ReadResult r = readSome(p.fds[0], -1, kBreakableRead);
    return r.interrupted ? 42 : 1;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(42, WEXITSTATUS(status));
}

TEST(Terminal, SigintOutsideABreakableReadEndsTheProcessByTheSignal) {
  Pipe p;
  const int status = inChild(
      [&] {
        TerminalSession session(p.fds[0], kInputAsItIs, 1, kOutputAsItIs);
        ready();
        (void)readSome(p.fds[0], -1, kUnbreakableRead);
        return 1;
      },
      [](pid_t child) { kill(child, SIGINT); });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(SIGINT, WTERMSIG(status));
}

// A pseudo-terminal whose far end the test keeps.
struct Pty {
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    EXPECT_EQ(0, grantpt(master));
    EXPECT_EQ(0, unlockpt(master));
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    EXPECT_GE(slave, 0);
  }
  ~Pty() {
    close(slave);
    close(master);
  }
  std::string drain() const {
    std::string bytes;
    for (;;) {
      const ReadResult r = readSome(master, 50, kUnbreakableRead);
      if (r.bytes.empty()) {
        return bytes;
      }
      bytes += r.bytes;
    }
  }
  int master = -1;
  int slave = -1;
};

TEST(Terminal, TheSizeIsWhatTheTerminalReports) {
  QVEDIT_NEED_PSEUDO_TERMINAL();
  Pty pty;
  winsize size{};
  size.ws_row = 20;
  size.ws_col = 60;
  ASSERT_EQ(0, ioctl(pty.master, TIOCSWINSZ, &size));
  EXPECT_EQ(60, terminalSize(pty.slave).columns);
  EXPECT_EQ(20, terminalSize(pty.slave).rows);
  size = winsize{};
  ASSERT_EQ(0, ioctl(pty.master, TIOCSWINSZ, &size));
  EXPECT_EQ(0, terminalSize(pty.slave).columns) << "a terminal that reports no size";
  Pipe p;
  EXPECT_EQ(0, terminalSize(p.fds[0]).columns) << "no terminal";
  EXPECT_EQ(0, terminalSize(p.fds[0]).rows);
}

// The reset that gives the terminal back: the attributes, the screen below the cursor erased
// in the terminal's own colours, the cursor shown and given the user's shape.
constexpr const char* kReset = "\x18\x1b[0m\x1b[J\x1b[?25h\x1b[0 q";

TEST(Terminal, RawModeAndItsUndoOnEveryWayOut) {
  QVEDIT_NEED_PSEUDO_TERMINAL();
  // The children's sessions read TERM for the cursor shape.
  setenv("TERM", "xterm", 1);
  Pty pty;
  termios before{};
  ASSERT_EQ(0, tcgetattr(pty.slave, &before));
  ASSERT_TRUE(isTerminal(pty.slave));

  // The normal end: raw while the session lives, as before once it is gone.
  const int normal = inChild([&] {
    {
      TerminalSession session(pty.slave, kRawInput, pty.slave, kResetOutput);
      termios raw{};
      tcgetattr(pty.slave, &raw);
      if (session.rawModeError() != 0 || (raw.c_lflag & (ECHO | ICANON | ISIG)) != 0) {
        return 1;
      }
    }
    termios after{};
    tcgetattr(pty.slave, &after);
    return after.c_lflag == before.c_lflag && after.c_iflag == before.c_iflag ? 0 : 2;
  });
  ASSERT_TRUE(WIFEXITED(normal));
  EXPECT_EQ(0, WEXITSTATUS(normal));
  EXPECT_EQ(kReset, pty.drain()) << "the reset is written once";

  // A signal whose default action ends the process: the settings come back and the signal
  // ends it, with a core dump where that is its default (none written here).
  for (const int signal :
       {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM,
        SIGPROF, SIGSEGV, SIGRTMIN, SIGRTMIN + 5, SIGRTMAX}) {
    const int status = inChild(
        [&] {
          const rlimit noCore{0, 0};
          setrlimit(RLIMIT_CORE, &noCore);
          // At its default, as a run finds it: the pipe tests of this process ignore SIGPIPE,
          // and a session keeps an ignored signal ignored (the child would pause for ever).
          ::signal(signal, SIG_DFL);
          TerminalSession session(pty.slave, kRawInput, pty.slave, kResetOutput);
          ready();
          pause();
          return 1;
        },
        [signal](pid_t child) { kill(child, signal); });
    ASSERT_TRUE(WIFSIGNALED(status)) << signal;
    EXPECT_EQ(signal, WTERMSIG(status));
    termios after{};
    ASSERT_EQ(0, tcgetattr(pty.slave, &after));
    EXPECT_EQ(before.c_lflag, after.c_lflag) << "signal " << signal;
    EXPECT_EQ(before.c_iflag, after.c_iflag) << "signal " << signal;
    EXPECT_EQ(kReset, pty.drain()) << "signal " << signal;
  }

  // exit() without the destructor: atexit restores.
  const int exited = inChild([&]() -> int {
    static TerminalSession* session =
        new TerminalSession(pty.slave, kRawInput, pty.slave, kOutputAsItIs);
    (void)session;
    exit(3);
  });
  ASSERT_TRUE(WIFEXITED(exited));
  termios after{};
  ASSERT_EQ(0, tcgetattr(pty.slave, &after));
  EXPECT_EQ(before.c_lflag, after.c_lflag);
}

// The Linux console knows no cursor shape sequence (it takes ESC [ ? n c): it gets none.
TEST(Terminal, TheLinuxConsoleIsGivenBackWithoutACursorShape) {
  QVEDIT_NEED_PSEUDO_TERMINAL();
  setenv("TERM", "linux", 1);
  Pty pty;
  const int status = inChild([&] {
    TerminalSession session(pty.slave, kRawInput, pty.slave, kResetOutput);
    return 0;
  });
  setenv("TERM", "xterm", 1);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ("\x18\x1b[0m\x1b[J\x1b[?25h", pty.drain());
}

TEST(Terminal, TraitsComeFromTermAndNoColor) {
  struct {
    const char* term;
    const char* noColor;
    bool colours;
    bool cursorShape;
  } kCases[] = {
      {"xterm-256color", nullptr, true, true}, {"xterm-256color", "", true, true},
      {"xterm-256color", "1", false, true},    {"xterm", "0", false, true},
      {"xterm-mono", nullptr, false, true},    {"screen-m", nullptr, false, true},
      {"vt100", nullptr, false, true},         {"vt102", nullptr, false, true},
      {"vt220", nullptr, false, true},         {"vt320", nullptr, true, true},
      {"linux", nullptr, true, false},         {"linux-16color", nullptr, true, false},
      {"linux", "yes", false, false},          {nullptr, nullptr, true, true},
      {"mlterm", nullptr, true, true},         {"xterm-mono-x", nullptr, true, true},
  };
  for (const auto& c : kCases) {
    const TerminalTraits traits = traitsOf(c.term, c.noColor);
    const std::string what = std::string("TERM=") + (c.term ? c.term : "(unset)") +
                             " NO_COLOR=" + (c.noColor ? c.noColor : "(unset)");
    EXPECT_EQ(c.colours, traits.colours) << what;
    EXPECT_EQ(c.cursorShape, traits.cursorShape) << what;
  }
}

// A resized window ends the wait for keys, also a resize that came before the wait began, and
// is counted once.
TEST(Terminal, AResizeEndsTheWaitForKeysAndIsCounted) {
  QVEDIT_NEED_PSEUDO_TERMINAL();
  Pty pty;
  const int status = inChild(
      [&] {
        TerminalSession session(pty.slave, kRawInput, pty.slave, kOutputAsItIs);
        ready();
        const ReadResult r = readSome(pty.slave, -1, kBreakableRead);
        if (!r.bytes.empty() || r.ended || r.interrupted || resizesSoFar() != 1) {
          return 1;
        }
        // Counted once: the next read waits for keys again.
        const ReadResult next = readSome(pty.slave, 0, kBreakableRead);
        return next.bytes.empty() && resizesSoFar() == 1 ? 42 : 2;
      },
      [](pid_t child) { kill(child, SIGWINCH); });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(42, WEXITSTATUS(status));
}

TEST(Terminal, KeysTypedBeforeRawModeAreKept) {
  QVEDIT_NEED_PSEUDO_TERMINAL();
  Pty pty;
  ASSERT_EQ(0, writeAll(pty.master, "ab"));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const int status = inChild([&] {
    TerminalSession session(pty.slave, kRawInput, pty.slave, kOutputAsItIs);
    const ReadResult r = readSome(pty.slave, 500, kUnbreakableRead);
    return r.bytes == "ab" ? 0 : 1;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
}

}  // namespace
}  // namespace qv::platform
