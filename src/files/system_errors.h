#pragma once

#include <string>

#include "base/failure.h"

namespace qv {

// The code for a system error of a read, a write or a flush on an open file (diskFull for a
// full disk or a file size limit, permissionDenied for a file another program holds,
// pathFileAccessError for anything else); none for 0.
Failure transferFailure(int error);

// The code for a system error of an open of the name: a missing file (fileNotFound) is told
// from a missing directory on its way (pathNotFound). Access refusals come out as
// pathFileAccessError; callers that fall back to another access decide on them first.
Failure openFailure(int error, const std::string& name);

// Whether the error is the system refusing the asked access, so a lesser access may be tried.
bool refusesAccess(int error);

// Whether the error says that another program holds the file (a sharing violation, a lease):
// an open may still get a lesser access that the holder shares.
bool isHeldElsewhere(int error);

// Whether the error of a lock says that the file system has no locks to give (some network
// file systems): there is then nothing to wait for, and the change goes on unlocked.
bool offersNoLocks(int error);

}  // namespace qv
