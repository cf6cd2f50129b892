/*
 * Builds the waiting lock from tryLockFile and the monotonic clock, and holds the shared
 * FileSystem object.
 */
#include "platform/file_system.h"

#include <chrono>

#include "platform/clock.h"
#include "platform/system_error.h"

namespace qv::platform {

int lockFile(int descriptor, LockKind kind, int waitMs) {
  constexpr std::chrono::milliseconds kPause{10};
  const std::chrono::microseconds deadline = monotonicNow() + std::chrono::milliseconds{waitMs};
  for (;;) {
    const int error = tryLockFile(descriptor, kind);
    // The deadline is checked after the try, so waitMs 0 still tries once; 25 tries at about 0,
    // 10, 20 and 30 ms.
    if (error == 0 || errorKind(error) != ErrorKind::inUse || monotonicNow() >= deadline) {
      return error;
    }
    sleepUntil(monotonicNow() + kPause);
  }
}

FileSystem& systemFileSystem() {
  // Constructed at the first call, so other static initializers can use it.
  static FileSystem system;
  return system;
}

}  // namespace qv::platform
