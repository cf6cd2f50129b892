#include "platform/file_system.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>
#include <vector>

#include "platform/posix/system_calls.h"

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
  status.permissions = static_cast<std::uint32_t>(info.st_mode & 07777);
  status.owner = static_cast<std::uint32_t>(info.st_uid);
  status.group = static_cast<std::uint32_t>(info.st_gid);
  status.size = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  return status;
}

// Whether offset + count still fits the system's file offsets.
bool fitsOffsets(std::uint64_t offset, std::size_t count) {
  const auto largest = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
  return offset <= largest && count <= largest - offset;
}

// Gives the file the permission bits; 0 or the error number. A file system that keeps no
// permission bits of its own (FAT, exFAT and some network mounts: EPERM, ENOSYS, EOPNOTSUPP)
// gives every file the mode of its mount: the file is kept as that, since any other program's
// new file there would get the same.
int permissionsSet(int descriptor, mode_t mode) {
  if (sys::againWhenInterrupted([&] { return sys::fchmod(descriptor, mode); }) == 0) {
    return 0;
  }
  const int error = errno;
  return error == EPERM || error == ENOSYS || error == EOPNOTSUPP ? 0 : error;
}

}  // namespace

OpenedFile openFile(const std::string& name, FileAccess access, MissingFile missing,
                    SymbolicLinks links) {
  // O_NONBLOCK keeps the open from waiting for a FIFO's other end, a modem's carrier or a
  // lease holder; it is taken off again at once, so reads and writes block as usual.
  int flags = accessFlags(access) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  if (missing == MissingFile::create) {
    flags |= O_CREAT;
  }
  if (links == SymbolicLinks::refuse) {
    flags |= O_NOFOLLOW;
  }
  const int descriptor =
      sys::againWhenInterrupted([&] { return sys::open(name.c_str(), flags, 0666); });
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
    const ssize_t got = sys::pread(descriptor, buffer + done.count, count - done.count,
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
    const ssize_t put = sys::pwrite(descriptor, bytes + done.count, count - done.count,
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

int flushFile(int descriptor) {
  return sys::againWhenInterrupted([&] { return sys::fsync(descriptor); }) == 0 ? 0 : errno;
}

int tryLockFile(int descriptor, LockKind kind) {
  const int operation = (kind == LockKind::shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  return sys::againWhenInterrupted([&] { return sys::flock(descriptor, operation); }) == 0 ? 0
                                                                                           : errno;
}

void unlockFile(int descriptor) {
  (void)sys::againWhenInterrupted([&] { return sys::flock(descriptor, LOCK_UN); });
}

std::string directoryOf(const std::string& name) {
  std::size_t end = name.size();
  while (end > 1 && name[end - 1] == '/') {
    --end;
  }
  const std::size_t slash = end == 0 ? std::string::npos : name.rfind('/', end - 1);
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : name.substr(0, slash);
}

std::string lastNameOf(const std::string& name) {
  std::size_t end = name.size();
  while (end > 1 && name[end - 1] == '/') {
    --end;
  }
  const std::size_t slash = end == 0 ? std::string::npos : name.rfind('/', end - 1);
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  return start >= end ? std::string() : name.substr(start, end - start);
}

OpenedFile openDirectoryOf(const std::string& name) {
  const std::string directory = directoryOf(name);
  const int descriptor = sys::againWhenInterrupted([&] {
    return sys::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY, 0);
  });
  if (descriptor < 0) {
    return {-1, errno};
  }
  return {descriptor, 0};
}

TemporaryFile createFileBeside(const std::string& name) {
  const std::string directory = directoryOf(name);
  std::string pattern = (directory == "/" ? "" : directory) + "/.qvedit-XXXXXX";
  std::vector<char> buffer;
  // The pattern afresh for each try: a failed try may have left a name of its own in it.
  const int descriptor = sys::againWhenInterrupted([&] {
    buffer.assign(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    return sys::mkostemp(buffer.data(), O_CLOEXEC);
  });
  if (descriptor < 0) {
    return {-1, "", errno};
  }
  // mkostemp makes the file 0600; a new file of the user's is 0666 less the umask, as any
  // other program would create it.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  const int error = permissionsSet(descriptor, 0666 & ~mask);
  if (error != 0) {
    ::close(descriptor);
    removeFile(buffer.data());
    return {-1, "", error};
  }
  return {descriptor, std::string(buffer.data()), 0};
}

int takeOwnerAndPermissions(int descriptor, const FileStatus& like) {
  // Only root may give a file away, and a group only to one of its own: otherwise the file
  // stays the user's. A file of another user in a directory shared through a group still keeps
  // that group, so the others may go on writing it. The owner goes first, since changing it
  // clears set-id bits.
  const auto group = static_cast<gid_t>(like.group);
  const auto changeOwner = [descriptor](uid_t owner, gid_t toGroup) {
    return sys::againWhenInterrupted([&] { return sys::fchown(descriptor, owner, toGroup); });
  };
  if (changeOwner(static_cast<uid_t>(like.owner), group) != 0) {
    // Not allowed to give it away: the group alone where we may. Where that is refused too,
    // the file keeps the user's own group, which is what any new file of theirs gets.
    [[maybe_unused]] const bool groupKept = changeOwner(static_cast<uid_t>(-1), group) == 0;
  }
  return permissionsSet(descriptor, static_cast<mode_t>(like.permissions));
}

int renameFile(const std::string& from, const std::string& to) {
  return sys::againWhenInterrupted([&] { return sys::rename(from.c_str(), to.c_str()); }) == 0
             ? 0
             : errno;
}

void removeFile(const std::string& name) {
  (void)sys::againWhenInterrupted([&] { return sys::unlink(name.c_str()); });
}

}  // namespace qv::platform
