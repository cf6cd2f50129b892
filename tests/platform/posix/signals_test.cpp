#include "platform/signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "platform/file_system.h"
#include "support/temp_dir.h"

namespace qv::platform {
namespace {

// The write end of a pipe to the test, in the child: markAlive() tells that it got that far.
int g_markFd = -1;
void markAlive() {
  if (write(g_markFd, "a", 1) != 1) {
    _exit(99);
  }
}

struct Ending {
  int status;  // the exit code, or 128 + n after signal n
  bool markedAlive;
};

// Runs body in a child process, every signal at its default action whatever the test
// process set (a pipe run ignores SIGPIPE), and gives back how it ended. Core dumps are kept
// from the signals that would make one.
Ending endingOf(const std::function<int()>& body) {
  int ends[2];
  if (pipe(ends) != 0) {
    return {-1, false};
  }
  const pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    g_markFd = ends[1];
    for (int signal = 1; signal < NSIG; ++signal) {
      struct sigaction action {};
      action.sa_handler = SIG_DFL;
      sigaction(signal, &action, nullptr);
    }
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    _exit(body());
  }
  close(ends[1]);
  char mark = 0;
  const bool marked = read(ends[0], &mark, 1) == 1;
  close(ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), marked};
}

volatile sig_atomic_t g_caught = 0;
void noteSignal(int signal) { g_caught = signal; }

TEST(Signals, AHeldSignalActsAtTheLastHoldersReleaseAndNotBefore) {
  const int kEnding[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,   SIGALRM, SIGUSR1,
                         SIGUSR2, SIGXCPU, SIGPIPE, SIGVTALRM, SIGPROF, SIGRTMIN};
  for (const int signal : kEnding) {
    const Ending ending = endingOf([signal] {
      // At its default: the pipe tests of this process ignore SIGPIPE.
      ::signal(signal, SIG_DFL);
      holdRunEndingSignals();
      holdRunEndingSignals();
      raise(signal);
      // One holder giving up leaves the other's hold in force.
      releaseRunEndingSignals();
      markAlive();
      releaseRunEndingSignals();
      return 7;
    });
    EXPECT_TRUE(ending.markedAlive) << strsignal(signal);
    EXPECT_EQ(128 + signal, ending.status) << strsignal(signal);
  }
  // Through the handler that is installed, once.
  const Ending caught = endingOf([] {
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigaction(SIGTERM, &action, nullptr);
    holdRunEndingSignals();
    raise(SIGTERM);
    const bool waited = g_caught == 0;
    releaseRunEndingSignals();
    // A release without a holder does nothing: a later hold still holds.
    releaseRunEndingSignals();
    holdRunEndingSignals();
    g_caught = 0;
    raise(SIGTERM);
    const bool heldAgain = g_caught == 0;
    releaseRunEndingSignals();
    return waited && heldAgain && g_caught == SIGTERM ? 0 : 1;
  });
  EXPECT_EQ(0, caught.status);
}

TEST(Signals, AWritePastTheFileSizeLimitFailsInsteadOfEndingTheProcess) {
  test::TempDir dir;
  const std::string name = dir.file("limited");
  const Ending ending = endingOf([&name] {
    ignoreFileSizeSignal();
    const rlimit small{100, 100};
    setrlimit(RLIMIT_FSIZE, &small);
    const OpenedFile opened = openFile(name, FileAccess::readWrite, MissingFile::create);
    const Transfer inside = writeAt(opened.descriptor, 99, "x", 1);
    const Transfer beyond = writeAt(opened.descriptor, 100, "y", 1);
    return inside.count == 1 && beyond.error == EFBIG ? 0 : 1;
  });
  EXPECT_EQ(0, ending.status);
}

}  // namespace
}  // namespace qv::platform
