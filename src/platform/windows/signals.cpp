#include "platform/signals.h"

#include <windows.h>

#include "platform/windows/breaks.h"

namespace qv::platform {
namespace {

// Set while nothing is held; the console's control handler waits for it. Manual reset, made
// at the first use (before any handler can wait on it: the session installs the handler
// after the first hold or release could be asked for, and holding makes it first).
HANDLE releasedEvent() {
  static const HANDLE released = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  return released;
}

// How many holders there are: only the last release lets the ends through.
int g_holders = 0;

}  // namespace

// A write past a limit fails with an error on Windows; there is no signal to ignore.
void ignoreFileSizeSignal() { (void)releasedEvent(); }

void holdRunEndingSignals() {
  if (g_holders++ == 0) {
    ResetEvent(releasedEvent());
  }
}

void releaseRunEndingSignals() {
  if (g_holders == 0 || --g_holders > 0) {
    return;
  }
  SetEvent(releasedEvent());
}

namespace windows {

void waitForHeldChanges() { WaitForSingleObject(releasedEvent(), INFINITE); }

}  // namespace windows

}  // namespace qv::platform
