// A harmless preload library (LD_PRELOAD): at the start of every program it holds two
// descriptors open to /dev/null for the program's whole life, as libraries preloaded by build
// tools do (faketime, as reprotest uses it). They are above the standard streams and closed
// on exec, so that a closed standard stream stays closed and a child starts with two such
// descriptors of its own, not two more for every generation.
#include <fcntl.h>
#include <unistd.h>

namespace {

void holdADescriptor() {
  const int opened = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (opened < 0) {
    return;
  }
  if (opened > STDERR_FILENO) {
    return;
  }
  // It took the place of a closed standard stream: moved above them, the stream closed again.
  (void)fcntl(opened, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  (void)close(opened);
}

[[gnu::constructor]] void holdTwoDescriptors() {
  holdADescriptor();
  holdADescriptor();
}

}  // namespace
