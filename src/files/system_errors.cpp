#include "files/system_errors.h"

#include <cerrno>

#include "platform/file_system.h"

namespace qv {

bool refusesAccess(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// EBADF: network file systems lock a file opened for reading only through locks of their own,
// which need a file open for writing; such a file takes no write anyway.
bool offersNoLocks(int error) {
  return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL || error == EBADF;
}

Failure transferFailure(int error) {
  switch (error) {
    case 0:
      return Failure::none;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return Failure::diskFull;
    case ETXTBSY:
    case EBUSY:
    case EAGAIN:
      return Failure::permissionDenied;
    case EMFILE:
    case ENFILE:
      return Failure::tooManyFiles;
    default:
      return Failure::pathFileAccessError;
  }
}

Failure openFailure(int error, const std::string& name) {
  switch (error) {
    case ENOENT: {
      // The system tells a missing file and a missing directory apart only by this error.
      const platform::FileStatus directory = platform::statusOfName(platform::directoryOf(name));
      const bool directoryExists =
          directory.error == 0 && directory.kind == platform::FileKind::directory;
      return directoryExists ? Failure::fileNotFound : Failure::pathNotFound;
    }
    case ENOTDIR:
      return Failure::pathNotFound;
    case ETXTBSY:
    case EBUSY:
    case EAGAIN:  // a lease another program holds, reported at once because of O_NONBLOCK
      return Failure::permissionDenied;
    case EMFILE:
    case ENFILE:
      return Failure::tooManyFiles;
    case ENAMETOOLONG:
      return Failure::badFileName;
    case ENOSPC:
    case EDQUOT:
      return Failure::diskFull;
    default:
      return Failure::pathFileAccessError;
  }
}

}  // namespace qv
