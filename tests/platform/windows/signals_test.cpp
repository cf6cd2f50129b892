// A closed console window or a break outside a prompt waits, on the console's own thread, for
// a change in progress to end, so that the run never ends between a write and its read-back.
#include "platform/signals.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "platform/windows/breaks.h"

namespace qv::platform {
namespace {

DWORD WINAPI waitForChanges(void*) {
  windows::waitForHeldChanges();
  return 0;
}

// The console's thread is started while the change holds the ends back; it must wait until
// the last holder lets go, and then go on at once.
TEST(WindowsSignals, TheConsolesEndWaitsForEveryHeldChange) {
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);  // the second after a release: the hold must hold again
    holdRunEndingSignals();
    holdRunEndingSignals();
    const HANDLE console = CreateThread(nullptr, 0, waitForChanges, nullptr, 0, nullptr);
    ASSERT_NE(nullptr, console);
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(console, 200));
    releaseRunEndingSignals();
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(console, 200));
    releaseRunEndingSignals();
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(console, 10000));
    CloseHandle(console);
  }
  // With nothing held it does not wait at all.
  windows::waitForHeldChanges();
}

}  // namespace
}  // namespace qv::platform
