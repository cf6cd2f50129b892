#pragma once

namespace qv::platform::windows {

// What the tests look at in the reads of readSome (platform/terminal.h) and the break's
// handler, where Wine has no console to type into.

// How many blocking waits the reads made so far: one for each read that waits, more only when
// events that are no keys (focus, mouse, a new size) wake a wait on the console's keys.
long blockingWaitsSoFar();

// Whether a read waits in a pipe now, or is about to (the break's handler cancels it).
bool aReadWaitsInAPipe();

// Hands the console's control event (CTRL_C_EVENT, CTRL_BREAK_EVENT, ...) to the run's handler
// as the system does, on the calling thread; whether the handler took it.
bool takeControlEvent(unsigned long event);

}  // namespace qv::platform::windows
