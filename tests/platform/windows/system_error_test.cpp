// What each failure code of the file layer stands for on Windows, tied to a cause made for real:
// the error code the system gives for it goes through the file layer's mapping, so a wrong entry
// in that mapping fails here, whatever the test would say about the code's number.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>

#include "files/system_errors.h"
#include "platform/file_system.h"
#include "support/open_error.h"
#include "support/other_programs_handle_windows.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using platform::FileAccess;
using platform::MissingFile;
using test::openError;
using test::OtherProgramsHandle;

const std::string kLongPart(300, 'x');

TEST(WindowsSystemErrors, EachOpeningFailureIsTheCodeOfItsCause) {
  struct {
    const char* what;
    // The error the cause gives, and the name it opened (an opening's code may look at it).
    std::function<int(const test::TempDir&)> make;
    const char* name;
    Failure code;
    bool refusesAccess;
  } kCases[] = {
      {"a missing file",
       [](const test::TempDir& dir) { return openError(dir.file("x.nes"), FileAccess::readOnly); },
       "x.nes", Failure::fileNotFound, false},
      {"a missing directory on the way",
       [](const test::TempDir& dir) {
         return openError(dir.file("gone/x.nes"), FileAccess::readOnly);
       },
       "gone/x.nes", Failure::pathNotFound, false},
      {"a name the system cannot take",
       [](const test::TempDir& dir) { return openError(dir.file("a<b"), FileAccess::readOnly); },
       "a<b", Failure::badFileName, false},
      {"a name part longer than the file system takes",
       [](const test::TempDir& dir) {
         return openError(dir.file(kLongPart), FileAccess::readOnly);
       },
       "x.nes", Failure::badFileName, false},
      {"a file another program holds unshared",
       [](const test::TempDir& dir) {
         dir.write("x.nes", "");
         const OtherProgramsHandle holder(dir, "x.nes", GENERIC_READ | GENERIC_WRITE, 0);
         return openError(dir.file("x.nes"), FileAccess::readOnly);
       },
       "x.nes", Failure::permissionDenied, false},
      {"a read-only file opened for writing",
       [](const test::TempDir& dir) {
         dir.write("x.nes", "");
         const std::wstring wide = (dir.path() / L"x.nes").wstring();
         SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY);
         const int error = openError(dir.file("x.nes"), FileAccess::readWrite);
         SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
         return error;
       },
       "x.nes", Failure::pathFileAccessError, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const test::TempDir dir;
    const int error = c.make(dir);
    ASSERT_NE(0, error) << "the cause did not fail";
    EXPECT_EQ(c.code, openFailure(platform::systemFileSystem(), error, dir.file(c.name)))
        << "error " << error;
    EXPECT_EQ(c.refusesAccess, refusesAccess(error)) << "error " << error;
  }
}

TEST(WindowsSystemErrors, ALockAnotherFileHoldsIsTheCodeOfAHeldFile) {
  const test::TempDir dir;
  dir.write("x.nes", "abc");
  const OtherProgramsHandle holder(dir, "x.nes", GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE);
  OVERLAPPED whole{};
  ASSERT_TRUE(LockFileEx(holder.handle(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                         MAXDWORD, MAXDWORD, &whole));
  const platform::OpenedFile opened =
      platform::openFile(dir.file("x.nes"), FileAccess::readOnly, MissingFile::mustExist);
  ASSERT_GE(opened.descriptor, 0) << opened.error;
  const int held = platform::tryLockFile(opened.descriptor, platform::LockKind::shared);
  platform::closeFile(opened.descriptor);
  UnlockFileEx(holder.handle(), 0, MAXDWORD, MAXDWORD, &whole);
  ASSERT_NE(0, held);
  // The error a locked range gives a read or a write too: the file is held.
  EXPECT_EQ(Failure::permissionDenied, transferFailure(held)) << held;
  // Waited for, not taken for a file system without locks.
  EXPECT_FALSE(offersNoLocks(held)) << held;
  EXPECT_EQ(Failure::none, transferFailure(0));
}

// The codes no test can cause on demand here (a full disk, a file too large, no handle left,
// a failing device) mean what their kin of the same kind mean, the kin tied to a cause above
// or to each other.
TEST(WindowsSystemErrors, ErrorsNoTestCanCauseMeanWhatTheirKinMean) {
  const test::TempDir dir;
  auto& files = platform::systemFileSystem();
  const std::string name = dir.file("x.nes");
  EXPECT_EQ(transferFailure(ERROR_DISK_FULL), transferFailure(ERROR_HANDLE_DISK_FULL));
  EXPECT_EQ(Failure::diskFull, transferFailure(ERROR_DISK_FULL));
  EXPECT_EQ(Failure::diskFull, transferFailure(ERROR_FILE_TOO_LARGE));
  EXPECT_EQ(Failure::tooManyFiles, openFailure(files, ERROR_TOO_MANY_OPEN_FILES, name));
  const int missingDirectory = openError(dir.file("gone/x.nes"), FileAccess::readOnly);
  for (const long missing : {ERROR_INVALID_DRIVE, ERROR_DIRECTORY}) {
    EXPECT_EQ(openFailure(files, missingDirectory, name),
              openFailure(files, static_cast<int>(missing), name))
        << missing;
  }
  const int badName = openError(dir.file("a<b"), FileAccess::readOnly);
  for (const long bad : {ERROR_FILENAME_EXCED_RANGE, ERROR_NO_UNICODE_TRANSLATION}) {
    EXPECT_EQ(openFailure(files, badName, name), openFailure(files, static_cast<int>(bad), name))
        << bad;
  }
  EXPECT_TRUE(refusesAccess(ERROR_WRITE_PROTECT));
  for (const long failing : {ERROR_BAD_DEVICE, ERROR_GEN_FAILURE}) {
    EXPECT_EQ(Failure::pathFileAccessError, transferFailure(static_cast<int>(failing))) << failing;
  }
  // A file system without locks lets the change go on unlocked.
  EXPECT_TRUE(offersNoLocks(ERROR_NOT_SUPPORTED));
  EXPECT_TRUE(offersNoLocks(ERROR_INVALID_FUNCTION));
}

}  // namespace
}  // namespace qv
