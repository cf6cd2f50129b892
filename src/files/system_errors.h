#pragma once

#include <string>

#include "base/failure.h"
#include "platform/file_system.h"

namespace qv {

// A failure of the file layer with the system's error that caused it, kept where it arises so
// that whoever reports the failure can also say why: errno, or a Windows error code; 0 when
// the failure is the layer's own (a name it refuses, a file of the wrong kind). It stands for
// its code wherever a plain Failure is taken, as the error trap takes it.
struct [[nodiscard]] FileFailure {
  Failure failure = Failure::none;
  int systemError = 0;

  // Not explicit either way: a code is a file failure without a system error, and a file
  // failure is handed on as its code.
  constexpr FileFailure(Failure code = Failure::none, int error = 0)
      : failure(code), systemError(error) {}
  constexpr operator Failure() const { return failure; }
  bool ok() const { return failure == Failure::none; }
};

// The code for a system error of a read, a write or a flush on an open file (diskFull for a
// full disk or a file size limit, permissionDenied for a file another program holds,
// pathFileAccessError for anything else); none for 0.
FileFailure transferFailure(int error);

// The code for a system error of an open of the name: a missing file (fileNotFound) is told
// from a missing directory on its way (pathNotFound), which the file system is asked about
// when the error alone does not tell. Access refusals come out as pathFileAccessError;
// callers that fall back to another access decide on them first.
FileFailure openFailure(platform::FileSystem& fileSystem, int error, const std::string& name);

// Whether the error is the system refusing the asked access, so a lesser access may be tried.
bool refusesAccess(int error);

// Whether the error says that another program holds the file (a sharing violation, a lease):
// an open may still get a lesser access that the holder shares.
bool isHeldElsewhere(int error);

// Whether the error of a lock says that the file system has no locks to give (some network
// file systems): there is then nothing to wait for, and the change goes on unlocked.
bool offersNoLocks(int error);

}  // namespace qv
