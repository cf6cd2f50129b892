#include "platform/file_system.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>

namespace qv::platform {
namespace {

int accessFlags(FileAccess access) {
  switch (access) {
    case FileAccess::readWrite:
      return O_RDWR;
    case FileAccess::writeOnly:
      return O_WRONLY;
    case FileAccess::readOnly:
      break;
  }
  return O_RDONLY;
}

FileKind kindOf(mode_t mode) {
  if (S_ISREG(mode)) {
    return FileKind::regular;
  }
  if (S_ISDIR(mode)) {
    return FileKind::directory;
  }
  if (S_ISFIFO(mode)) {
    return FileKind::fifo;
  }
  if (S_ISCHR(mode)) {
    return FileKind::characterDevice;
  }
  if (S_ISBLK(mode)) {
    return FileKind::blockDevice;
  }
  return FileKind::other;
}

FileStatus statusFrom(const struct stat& info) {
  FileStatus status;
  status.kind = kindOf(info.st_mode);
  status.device = static_cast<std::uint64_t>(info.st_dev);
  status.inode = static_cast<std::uint64_t>(info.st_ino);
  return status;
}

// Whether offset + count still fits the system's file offsets.
bool fitsOffsets(std::uint64_t offset, std::size_t count) {
  const auto largest = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
  return offset <= largest && count <= largest - offset;
}

}  // namespace

OpenedFile openFile(const std::string& name, FileAccess access, bool createMissing) {
  // O_NONBLOCK keeps the open from waiting for a FIFO's other end, a modem's carrier or a
  // lease holder; it is taken off again at once, so reads and writes block as usual.
  int flags = accessFlags(access) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  if (createMissing) {
    flags |= O_CREAT;
  }
  int descriptor = -1;
  do {
    descriptor = ::open(name.c_str(), flags, 0666);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) {
    return {-1, errno};
  }
  const int statusFlags = ::fcntl(descriptor, F_GETFL);
  if (statusFlags < 0 || ::fcntl(descriptor, F_SETFL, statusFlags & ~O_NONBLOCK) < 0) {
    const int error = errno;
    ::close(descriptor);
    return {-1, error};
  }
  return {descriptor, 0};
}

FileStatus statusOf(int descriptor) {
  struct stat info {};
  if (::fstat(descriptor, &info) != 0) {
    FileStatus failed;
    failed.error = errno;
    return failed;
  }
  return statusFrom(info);
}

FileStatus statusOfName(const std::string& name) {
  struct stat info {};
  if (::stat(name.c_str(), &info) != 0) {
    FileStatus failed;
    failed.error = errno;
    return failed;
  }
  return statusFrom(info);
}

Transfer readAt(int descriptor, std::uint64_t offset, char* buffer, std::size_t count) {
  if (!fitsOffsets(offset, count)) {
    return {0, EOVERFLOW};
  }
  Transfer done;
  while (done.count < count) {
    const ssize_t got = ::pread(descriptor, buffer + done.count, count - done.count,
                                static_cast<off_t>(offset + done.count));
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      done.error = errno;
      break;
    }
    if (got == 0) {
      break;
    }
    done.count += static_cast<std::size_t>(got);
  }
  return done;
}

Transfer writeAt(int descriptor, std::uint64_t offset, const char* bytes, std::size_t count) {
  if (!fitsOffsets(offset, count)) {
    return {0, EFBIG};
  }
  Transfer done;
  while (done.count < count) {
    const ssize_t put = ::pwrite(descriptor, bytes + done.count, count - done.count,
                                 static_cast<off_t>(offset + done.count));
    if (put < 0) {
      if (errno == EINTR) {
        continue;
      }
      done.error = errno;
      break;
    }
    if (put == 0) {
      break;
    }
    done.count += static_cast<std::size_t>(put);
  }
  return done;
}

void closeFile(int descriptor) {
  // Not retried on EINTR: on Linux the descriptor is gone either way.
  ::close(descriptor);
}

}  // namespace qv::platform
