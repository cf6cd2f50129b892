#include "platform/signals.h"

#include <signal.h>

namespace qv::platform {
namespace {

// Signals the program's own faults raise (held, they would be fatal at once or be lost), the
// two that cannot be held, and the ones whose default is to do nothing.
constexpr int kNeverHeld[] = {SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,   SIGTRAP, SIGSYS, SIGABRT,
                              SIGKILL, SIGSTOP, SIGCHLD, SIGWINCH, SIGURG,  SIGCONT};

sigset_t g_before;
// How many holders there are: only the last release gives the signals back.
int g_holders = 0;

}  // namespace

void ignoreFileSizeSignal() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

void holdRunEndingSignals() {
  if (g_holders++ > 0) {
    return;
  }
  sigset_t held;
  sigfillset(&held);
  for (const int signal : kNeverHeld) {
    sigdelset(&held, signal);
  }
  sigprocmask(SIG_BLOCK, &held, &g_before);
}

void releaseRunEndingSignals() {
  if (g_holders == 0 || --g_holders > 0) {
    return;
  }
  sigprocmask(SIG_SETMASK, &g_before, nullptr);
}

}  // namespace qv::platform
