/*
 * Turns system error numbers into the failure codes of the file layer. Both mappings first reduce
 * the number to a platform error kind, then choose a code by what was being done, since one kind
 * can mean different things: fileTooLarge is diskFull in a transfer but pathFileAccessError in an
 * open. The predicates test the kind alone.
 */
#include "files/system_errors.h"

#include "platform/file_system.h"
#include "platform/system_error.h"

namespace qv {
namespace {

using platform::ErrorKind;

Failure transferCode(int error) {
  switch (platform::errorKind(error)) {
    case ErrorKind::none:
      return Failure::none;
    case ErrorKind::diskFull:
    case ErrorKind::fileTooLarge:
      return Failure::diskFull;
    case ErrorKind::inUse:
      return Failure::permissionDenied;
    case ErrorKind::tooManyFiles:
      return Failure::tooManyFiles;
    default:
      // Kinds without a case end here, accessRefused among them, so a new kind compiles silently
      // as an access error.
      return Failure::pathFileAccessError;
  }
}

Failure openCode(platform::FileSystem& fileSystem, int error, const std::string& name) {
  switch (platform::errorKind(error)) {
    case ErrorKind::missingEntry: {
      // The system tells a missing file and a missing directory apart only by this error.
      const platform::FileStatus directory = fileSystem.statusByName(platform::directoryOf(name));
      // A failed status query counts as no directory, and so does a parent that exists but is
      // another kind of file: both give pathNotFound.
      const bool directoryExists =
          directory.error == 0 && directory.kind == platform::FileKind::directory;
      return directoryExists ? Failure::fileNotFound : Failure::pathNotFound;
    }
    case ErrorKind::missingFile:
      return Failure::fileNotFound;
    case ErrorKind::missingDirectory:
      return Failure::pathNotFound;
    case ErrorKind::inUse:
      return Failure::permissionDenied;
    case ErrorKind::tooManyFiles:
      return Failure::tooManyFiles;
    case ErrorKind::badName:
      return Failure::badFileName;
    case ErrorKind::diskFull:
      return Failure::diskFull;
    default:
      return Failure::pathFileAccessError;
  }
}

}  // namespace

bool refusesAccess(int error) { return platform::errorKind(error) == ErrorKind::accessRefused; }

bool isHeldElsewhere(int error) { return platform::errorKind(error) == ErrorKind::inUse; }

bool offersNoLocks(int error) { return platform::errorKind(error) == ErrorKind::noLocks; }

FileFailure transferFailure(int error) { return {transferCode(error), error}; }

// The error is taken by value, so the directory query in openCode cannot alter the number
// reported.
FileFailure openFailure(platform::FileSystem& fileSystem, int error, const std::string& name) {
  return {openCode(fileSystem, error, name), error};
}

}  // namespace qv
