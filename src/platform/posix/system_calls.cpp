/*
 * Passes each wrapped call on to the system unless a failure is planned for its kind. failNext and
 * interruptEach write the plan into g_planned, which has one slot per Call, and each wrapper asks
 * failsAsPlanned first: true means errno is already set, and the wrapper returns -1 without
 * entering the system. The slots are atomics shared by the whole process, so a plan made on one
 * thread also meets calls made on another.
 */
#include "platform/posix/system_calls.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstddef>

namespace qv::platform::sys {
namespace {

// Holds only while mkostemp is the last enumerator of Call: one added after it would index past
// the end of g_planned.
constexpr std::size_t kCalls = static_cast<std::size_t>(Call::mkostemp) + 1;

struct Planned {
  std::atomic<int> times{0};
  std::atomic<int> error{0};
  std::atomic<bool> interruptsEach{false};
  // Whether the last call of the kind was interrupted, so that its retry goes through.
  std::atomic<bool> justInterrupted{false};
  std::atomic<int> interruptions{0};
};
std::array<Planned, kCalls> g_planned;

Planned& plannedFor(Call call) { return g_planned[static_cast<std::size_t>(call)]; }

// Whether a test planned this call to fail: errno is then its error.
bool failsAsPlanned(Call call) {
  Planned& planned = plannedFor(call);
  int times = planned.times.load();
  while (times > 0) {
    // A failed exchange reloads times, so threads that share a plan never take more failures than
    // it has left.
    if (planned.times.compare_exchange_weak(times, times - 1)) {
      errno = planned.error.load();
      return true;
    }
  }
  // With interruptsEach on, the first call finds the flag clear, sets it and gets EINTR; the
  // second finds it set, clears it below and goes through; the third is interrupted again.
  if (planned.interruptsEach && !planned.justInterrupted.exchange(true)) {
    ++planned.interruptions;
    errno = EINTR;
    return true;
  }
  planned.justInterrupted = false;
  return false;
}

}  // namespace

void failNext(Call call, int error, int times) {
  // The error is stored before the count, because a positive count is what lets another thread use
  // it. Both replace what is left of an earlier plan.
  plannedFor(call).error = error;
  plannedFor(call).times = times;
}

int failuresLeft(Call call) { return plannedFor(call).times; }

void interruptEach(Call call, bool on) {
  plannedFor(call).interruptsEach = on;
  plannedFor(call).justInterrupted = false;
  plannedFor(call).interruptions = 0;
}

int interruptionsOf(Call call) { return plannedFor(call).interruptions; }

int open(const char* name, int flags, mode_t mode) {
  return failsAsPlanned(Call::open) ? -1 : ::open(name, flags, mode);
}

ssize_t pread(int descriptor, void* buffer, size_t count, off_t offset) {
  return failsAsPlanned(Call::pread) ? -1 : ::pread(descriptor, buffer, count, offset);
}

ssize_t pwrite(int descriptor, const void* bytes, size_t count, off_t offset) {
  return failsAsPlanned(Call::pwrite) ? -1 : ::pwrite(descriptor, bytes, count, offset);
}

ssize_t write(int descriptor, const void* bytes, size_t count) {
  return failsAsPlanned(Call::write) ? -1 : ::write(descriptor, bytes, count);
}

int fsync(int descriptor) { return failsAsPlanned(Call::fsync) ? -1 : ::fsync(descriptor); }

int fchmod(int descriptor, mode_t mode) {
  return failsAsPlanned(Call::fchmod) ? -1 : ::fchmod(descriptor, mode);
}

int fchown(int descriptor, uid_t owner, gid_t group) {
  return failsAsPlanned(Call::fchown) ? -1 : ::fchown(descriptor, owner, group);
}

int flock(int descriptor, int operation) {
  return failsAsPlanned(Call::flock) ? -1 : ::flock(descriptor, operation);
}

int rename(const char* from, const char* to) {
  return failsAsPlanned(Call::rename) ? -1 : ::rename(from, to);
}

int unlink(const char* name) { return failsAsPlanned(Call::unlink) ? -1 : ::unlink(name); }

int mkostemp(char* pattern, int flags) {
  return failsAsPlanned(Call::mkostemp) ? -1 : ::mkostemp(pattern, flags);
}

}  // namespace qv::platform::sys
