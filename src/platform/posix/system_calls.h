#pragma once

#include <sys/types.h>

#include <cerrno>

namespace qv::platform::sys {

// The calls of this folder's file system and output that can come back with EINTR: a signal
// caught while they wait, or a file system such as FUSE or NFS that gives up a request when
// the process is interrupted. Each goes through here, so that a test can make any of them fail
// with an error of its choice without reaching the system, and see what the caller does then.
enum class Call {
  open,
  pread,
  pwrite,
  write,
  fsync,
  fchmod,
  fchown,
  flock,
  rename,
  unlink,
  mkostemp
};

// For tests: the next `times` calls of the kind fail with the error, one after the other,
// without reaching the system. Not for a signal handler's calls, which go to the system itself.
void failNext(Call call, int error, int times = 1);
// How many of those failures are still to come.
int failuresLeft(Call call);
// For tests: while on, every call of the kind is interrupted (EINTR) once before it reaches
// the system, so that each is met by its retry; interruptionsOf counts them.
void interruptEach(Call call, bool on);
int interruptionsOf(Call call);

int open(const char* name, int flags, mode_t mode);
ssize_t pread(int descriptor, void* buffer, size_t count, off_t offset);
ssize_t pwrite(int descriptor, const void* bytes, size_t count, off_t offset);
ssize_t write(int descriptor, const void* bytes, size_t count);
int fsync(int descriptor);
int fchmod(int descriptor, mode_t mode);
int fchown(int descriptor, uid_t owner, gid_t group);
int flock(int descriptor, int operation);
int rename(const char* from, const char* to);
int unlink(const char* name);
int mkostemp(char* pattern, int flags);

// Makes the call again for as long as it fails with EINTR: the call was cut short before it
// did anything, and nothing else is to be done about it. close is never made through here (on
// Linux its descriptor is gone even when it says EINTR).
template <class MakeCall>
auto againWhenInterrupted(MakeCall makeCall) {
  auto result = makeCall();
  while (result < 0 && errno == EINTR) {
    result = makeCall();
  }
  return result;
}

}  // namespace qv::platform::sys
