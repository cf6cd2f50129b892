#include "platform/system_error.h"

#include <cerrno>
#include <cstring>

namespace qv::platform {

ErrorKind errorKind(int error) {
  switch (error) {
    case 0:
      return ErrorKind::none;
    case ENOENT:
      return ErrorKind::missingEntry;
    case ENOTDIR:
      return ErrorKind::missingDirectory;
    case EACCES:
    case EPERM:
    case EROFS:
      return ErrorKind::accessRefused;
    case ETXTBSY:
    case EBUSY:
    case EAGAIN:  // also EWOULDBLOCK: a lock still held, a lease (the open does not wait)
      return ErrorKind::inUse;
    case ENOSPC:
    case EDQUOT:
      return ErrorKind::diskFull;
    case EFBIG:
      return ErrorKind::fileTooLarge;
    case EMFILE:
    case ENFILE:
      return ErrorKind::tooManyFiles;
    case ENAMETOOLONG:
      return ErrorKind::badName;
    // EBADF: network file systems lock a file opened for reading only through locks of their
    // own, which need a file open for writing; such a file takes no write anyway. ENOSYS: a
    // FUSE file system that implements no locks.
    case ENOLCK:
    case ENOSYS:
    case EOPNOTSUPP:
    case EINVAL:
    case EBADF:
      return ErrorKind::noLocks;
    default:
      return ErrorKind::other;
  }
}

std::string errorText(int error) { return std::strerror(error); }

}  // namespace qv::platform
