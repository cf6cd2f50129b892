#pragma once

namespace qv::platform::windows {

// Waits while a change holds the run's ends back (holdRunEndingSignals), so that a break or
// a closed console window that would end the run ends it only between changes. Called on the
// thread the console's control handler runs on.
void waitForHeldChanges();

}  // namespace qv::platform::windows
