#pragma once

#include <string>

namespace qv::platform {

// What an error number of the calls in this folder means, in terms both systems share. The
// numbers themselves are the system's own (errno values here, Windows error codes there);
// above this folder only their kind is looked at.
enum class ErrorKind {
  none,
  // The name leads nowhere: either the file or a directory on its way is missing (the system
  // does not say which).
  missingEntry,
  missingFile,       // the file is missing, the directories on its way are there
  missingDirectory,  // a directory on the way is missing or is no directory
  accessRefused,     // the asked access is refused (permissions, a read-only file or disk)
  inUse,             // another program holds the file (sharing, a lock, a lease, busy)
  diskFull,          // no room on the disk, or the user's quota is used up
  fileTooLarge,      // a write past the largest file the system or a limit allows
  tooManyFiles,      // the process or the system has no more files to open
  badName,           // a name too long or one the system cannot take
  noLocks,           // the file system has no locks to give
  other,
};

ErrorKind errorKind(int error);

// The system's own description of the error, for a message that has nothing better to say.
std::string errorText(int error);

}  // namespace qv::platform
