// The errno values mean the failures they always meant.
#include <gtest/gtest.h>

#include <cerrno>

#include "files/system_errors.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

TEST(PosixSystemErrors, EachErrnoIsTheFailureOfItsMeaning) {
  struct {
    int error;
    Failure opening;
    Failure transfer;
    bool refusesAccess;
  } kCases[] = {
      {ENOTDIR, Failure::pathNotFound, Failure::pathFileAccessError, false},
      {EACCES, Failure::pathFileAccessError, Failure::pathFileAccessError, true},
      {EPERM, Failure::pathFileAccessError, Failure::pathFileAccessError, true},
      {EROFS, Failure::pathFileAccessError, Failure::pathFileAccessError, true},
      {ETXTBSY, Failure::permissionDenied, Failure::permissionDenied, false},
      {EBUSY, Failure::permissionDenied, Failure::permissionDenied, false},
      {EAGAIN, Failure::permissionDenied, Failure::permissionDenied, false},
      {ENOSPC, Failure::diskFull, Failure::diskFull, false},
      {EDQUOT, Failure::diskFull, Failure::diskFull, false},
      {EFBIG, Failure::pathFileAccessError, Failure::diskFull, false},
      {EMFILE, Failure::tooManyFiles, Failure::tooManyFiles, false},
      {ENFILE, Failure::tooManyFiles, Failure::tooManyFiles, false},
      {ENAMETOOLONG, Failure::badFileName, Failure::pathFileAccessError, false},
      {EINVAL, Failure::pathFileAccessError, Failure::pathFileAccessError, false},
      {EIO, Failure::pathFileAccessError, Failure::pathFileAccessError, false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.opening, openFailure(platform::systemFileSystem(), c.error, "x")) << c.error;
    EXPECT_EQ(c.transfer, transferFailure(c.error)) << c.error;
    EXPECT_EQ(c.refusesAccess, refusesAccess(c.error)) << c.error;
  }
  for (const int error : {ENOLCK, ENOSYS, EOPNOTSUPP, EINVAL, EBADF}) {
    EXPECT_TRUE(offersNoLocks(error)) << error;
  }
  EXPECT_FALSE(offersNoLocks(EWOULDBLOCK));
}

// ENOENT alone does not say whether the file or its directory is missing: the directory is
// looked at.
TEST(PosixSystemErrors, AMissingEntryIsAMissingFileOnlyInADirectoryThatExists) {
  test::TempDir dir;
  EXPECT_EQ(Failure::fileNotFound,
            openFailure(platform::systemFileSystem(), ENOENT, dir.file("x.nes")));
  EXPECT_EQ(Failure::pathNotFound,
            openFailure(platform::systemFileSystem(), ENOENT, dir.file("gone/x.nes")));
  dir.write("file", "");
  EXPECT_EQ(Failure::pathNotFound,
            openFailure(platform::systemFileSystem(), ENOENT, dir.file("file/x.nes")));
}

}  // namespace
}  // namespace qv
