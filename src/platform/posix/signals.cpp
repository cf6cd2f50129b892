#include "platform/signals.h"

#include <signal.h>

namespace qv::platform {
namespace {

// Signals the program's own faults raise (held, they would be fatal at once or be lost), the
// two that cannot be held, and the ones whose default is to do nothing.
constexpr int kNeverHeld[] = {SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,   SIGTRAP, SIGSYS, SIGABRT,
                              SIGKILL, SIGSTOP, SIGCHLD, SIGWINCH, SIGURG,  SIGCONT};

sigset_t g_before;
bool g_held = false;

}  // namespace

void ignoreFileSizeSignal() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

void holdRunEndingSignals() {
  if (g_held) {
    return;
  }
  sigset_t held;
  sigfillset(&held);
  for (const int signal : kNeverHeld) {
    sigdelset(&held, signal);
  }
  if (sigprocmask(SIG_BLOCK, &held, &g_before) == 0) {
    g_held = true;
  }
}

void releaseRunEndingSignals() {
  if (!g_held) {
    return;
  }
  g_held = false;
  sigprocmask(SIG_SETMASK, &g_before, nullptr);
}

}  // namespace qv::platform
