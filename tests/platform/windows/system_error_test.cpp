// Windows' error codes mean the same failures as their POSIX counterparts do.
#include <gtest/gtest.h>
#include <windows.h>

#include "files/system_errors.h"

namespace qv {
namespace {

TEST(WindowsSystemErrors, EachCodeIsTheFailureOfItsMeaning) {
  struct {
    DWORD error;
    Failure opening;
    Failure transfer;
    bool refusesAccess;
  } kCases[] = {
      {ERROR_FILE_NOT_FOUND, Failure::fileNotFound, Failure::pathFileAccessError, false},
      {ERROR_PATH_NOT_FOUND, Failure::pathNotFound, Failure::pathFileAccessError, false},
      {ERROR_INVALID_DRIVE, Failure::pathNotFound, Failure::pathFileAccessError, false},
      {ERROR_DIRECTORY, Failure::pathNotFound, Failure::pathFileAccessError, false},
      // Refused: the next access is tried; the last refusal is 75.
      {ERROR_ACCESS_DENIED, Failure::pathFileAccessError, Failure::pathFileAccessError, true},
      {ERROR_WRITE_PROTECT, Failure::pathFileAccessError, Failure::pathFileAccessError, true},
      {ERROR_SHARING_VIOLATION, Failure::permissionDenied, Failure::permissionDenied, false},
      {ERROR_LOCK_VIOLATION, Failure::permissionDenied, Failure::permissionDenied, false},
      {ERROR_DISK_FULL, Failure::diskFull, Failure::diskFull, false},
      {ERROR_HANDLE_DISK_FULL, Failure::diskFull, Failure::diskFull, false},
      {ERROR_FILE_TOO_LARGE, Failure::pathFileAccessError, Failure::diskFull, false},
      {ERROR_TOO_MANY_OPEN_FILES, Failure::tooManyFiles, Failure::tooManyFiles, false},
      {ERROR_INVALID_NAME, Failure::badFileName, Failure::pathFileAccessError, false},
      {ERROR_FILENAME_EXCED_RANGE, Failure::badFileName, Failure::pathFileAccessError, false},
      {ERROR_NO_UNICODE_TRANSLATION, Failure::badFileName, Failure::pathFileAccessError, false},
      {ERROR_BAD_DEVICE, Failure::pathFileAccessError, Failure::pathFileAccessError, false},
      {ERROR_GEN_FAILURE, Failure::pathFileAccessError, Failure::pathFileAccessError, false},
  };
  for (const auto& c : kCases) {
    const int error = static_cast<int>(c.error);
    EXPECT_EQ(c.opening, openFailure(platform::systemFileSystem(), error, "x")) << c.error;
    EXPECT_EQ(c.transfer, transferFailure(error)) << c.error;
    EXPECT_EQ(c.refusesAccess, refusesAccess(error)) << c.error;
  }
  EXPECT_EQ(Failure::none, transferFailure(0));
  // A file system without locks lets the change go on unlocked; a held lock is waited for.
  EXPECT_TRUE(offersNoLocks(ERROR_NOT_SUPPORTED));
  EXPECT_TRUE(offersNoLocks(ERROR_INVALID_FUNCTION));
  EXPECT_FALSE(offersNoLocks(ERROR_LOCK_VIOLATION));
}

}  // namespace
}  // namespace qv
