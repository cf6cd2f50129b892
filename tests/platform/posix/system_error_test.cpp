// What each failure code of the file layer stands for, tied to a cause made for real on this
// machine: the error the system gives for it goes through the file layer's mapping, so a wrong
// entry in that mapping fails here, whatever the test would say about the error's number.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "files/system_errors.h"
#include "platform/file_system.h"
#include "support/open_error.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using platform::FileAccess;
using platform::MissingFile;
using test::openError;

// The error of one write of bytes at the offset into the file of the name, for real.
int writeError(const std::string& name, std::uint64_t offset, const std::string& bytes) {
  const platform::OpenedFile opened =
      platform::openFile(name, FileAccess::writeOnly, MissingFile::create);
  if (opened.descriptor < 0) {
    return opened.error;
  }
  const platform::Transfer written =
      platform::writeAt(opened.descriptor, offset, bytes.data(), bytes.size());
  platform::closeFile(opened.descriptor);
  return written.error;
}

// The error of an open for writing of a program while it runs: a copy of sleep, the user's
// own, so that nothing but its running refuses the write; nothing where the directory's file
// system runs no programs.
std::optional<int> runningProgramError(const test::TempDir& dir) {
  const std::filesystem::path program = dir.path() / "program";
  std::filesystem::copy_file("/bin/sleep", program);
  const pid_t child = fork();
  if (child == 0) {
    execl(program.c_str(), "program", "30", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Running once the kernel names the copy as the child's program.
  const std::string exe = "/proc/" + std::to_string(child) + "/exe";
  std::error_code unknown;
  while (std::filesystem::read_symlink(exe, unknown) != program) {
    if (waitpid(child, nullptr, WNOHANG) == child) {
      return std::nullopt;
    }
    sched_yield();
  }
  const int error = openError(program.string(), FileAccess::writeOnly);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return error;
}

// A resource limit lowered for the life of the object.
class LoweredLimit {
 public:
  LoweredLimit(int resource, rlim_t soft) : resource_(resource) {
    getrlimit(resource_, &before_);
    rlimit lowered = before_;
    lowered.rlim_cur = soft;
    setrlimit(resource_, &lowered);
  }
  ~LoweredLimit() { setrlimit(resource_, &before_); }
  LoweredLimit(const LoweredLimit&) = delete;
  LoweredLimit& operator=(const LoweredLimit&) = delete;

 private:
  int resource_;
  rlimit before_{};
};

const char* const kLongName =
    "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
    "xx"
    "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
    "xx"
    "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
    "xx";

struct Cause {
  const char* what;
  // The error the cause gives; nothing when this machine cannot make it for this user.
  std::function<std::optional<int>(const test::TempDir&)> make;
  // The name the cause opened, in the directory (an opening's code looks at its directory).
  const char* name = "x.nes";
};

TEST(PosixSystemErrors, EachOpeningFailureIsTheCodeOfItsCause) {
  struct {
    Cause cause;
    Failure code;
    bool refusesAccess;
  } kCases[] = {
      {{"a missing file",
        [](const test::TempDir& dir) {
          return openError(dir.file("x.nes"), FileAccess::readOnly);
        }},
       Failure::fileNotFound,
       false},
      {{"a missing directory on the way",
        [](const test::TempDir& dir) {
          return openError(dir.file("gone/x.nes"), FileAccess::readOnly);
        },
        "gone/x.nes"},
       Failure::pathNotFound,
       false},
      {{"a file on the way",
        [](const test::TempDir& dir) {
          dir.write("file", "");
          return openError(dir.file("file/x.nes"), FileAccess::readOnly);
        },
        "file/x.nes"},
       Failure::pathNotFound,
       false},
      {{"a name part longer than the file system takes",
        [](const test::TempDir& dir) {
          return openError(dir.file(kLongName), FileAccess::readOnly);
        },
        kLongName},
       Failure::badFileName,
       false},
      {{"a running program opened for writing",
        [](const test::TempDir& dir) { return runningProgramError(dir); }},
       Failure::permissionDenied,
       false},
      {{"a file the user may not read",
        [](const test::TempDir& dir) -> std::optional<int> {
          if (geteuid() == 0) {
            return std::nullopt;  // root reads it all the same (the fault tests run as nobody)
          }
          dir.write("x.nes", "");
          chmod(dir.file("x.nes").c_str(), 0);
          return openError(dir.file("x.nes"), FileAccess::readOnly);
        }},
       Failure::pathFileAccessError,
       true},
      {{"no descriptor left",
        [](const test::TempDir& dir) {
          dir.write("x.nes", "");
          const int lowestFree = dup(0);
          close(lowestFree);
          const LoweredLimit noMore(RLIMIT_NOFILE, static_cast<rlim_t>(lowestFree));
          return openError(dir.file("x.nes"), FileAccess::readOnly);
        }},
       Failure::tooManyFiles,
       false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.cause.what);
    const test::TempDir dir;
    const std::optional<int> error = c.cause.make(dir);
    if (!error) {
      continue;
    }
    ASSERT_NE(0, *error) << "the cause did not fail";
    EXPECT_EQ(c.code, openFailure(platform::systemFileSystem(), *error, dir.file(c.cause.name)))
        << "error " << *error;
    EXPECT_EQ(c.refusesAccess, refusesAccess(*error)) << "error " << *error;
  }
}

TEST(PosixSystemErrors, EachTransferFailureIsTheCodeOfItsCause) {
  signal(SIGXFSZ, SIG_IGN);
  struct {
    Cause cause;
    Failure code;
  } kCases[] = {
      {{"a full disk", [](const test::TempDir&) { return writeError("/dev/full", 0, "x"); }},
       Failure::diskFull},
      {{"a write past the file size limit",
        [](const test::TempDir& dir) {
          const LoweredLimit small(RLIMIT_FSIZE, 1);
          return writeError(dir.file("big"), 1, "x");
        }},
       Failure::diskFull},
      {{"a read of a directory",
        [](const test::TempDir& dir) -> std::optional<int> {
          const int descriptor = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
          char byte = 0;
          const platform::Transfer read = platform::readAt(descriptor, 0, &byte, 1);
          close(descriptor);
          return read.error;
        }},
       Failure::pathFileAccessError},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.cause.what);
    const test::TempDir dir;
    const std::optional<int> error = c.cause.make(dir);
    ASSERT_TRUE(error && *error != 0) << "the cause did not fail";
    EXPECT_EQ(c.code, transferFailure(*error)) << "error " << *error;
  }
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(Failure::none, transferFailure(0));
}

// The errors no test can cause on demand here mean what their kin of the same kind, caused for
// real, mean: a quota used up as a full disk, a busy file as a running program, a read-only
// file system as a refused access, too many files in the system as too many in the process,
// an I/O error as any other error (a directory read).
TEST(PosixSystemErrors, ErrorsNoTestCanCauseMeanWhatTheirKinCausedForRealMean) {
  const int fullDisk = writeError("/dev/full", 0, "x");
  const test::TempDir dir;
  const std::optional<int> runningProgram = runningProgramError(dir);
  const int lowestFree = dup(0);
  close(lowestFree);
  dir.write("x.nes", "");
  int noDescriptor = 0;
  {
    const LoweredLimit noMore(RLIMIT_NOFILE, static_cast<rlim_t>(lowestFree));
    noDescriptor = openError(dir.file("x.nes"), FileAccess::readOnly);
  }
  auto& files = platform::systemFileSystem();
  const std::string name = dir.file("x.nes");
  EXPECT_EQ(transferFailure(fullDisk), transferFailure(EDQUOT));
  EXPECT_EQ(openFailure(files, fullDisk, name), openFailure(files, EDQUOT, name));
  for (const int held : {EBUSY, EAGAIN}) {
    if (runningProgram) {
      EXPECT_EQ(openFailure(files, *runningProgram, name), openFailure(files, held, name)) << held;
      EXPECT_EQ(transferFailure(*runningProgram), transferFailure(held)) << held;
    }
  }
  EXPECT_EQ(openFailure(files, noDescriptor, name), openFailure(files, ENFILE, name));
  const int directoryRead = [&] {
    const int descriptor = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    char byte = 0;
    const int error = platform::readAt(descriptor, 0, &byte, 1).error;
    close(descriptor);
    return error;
  }();
  EXPECT_EQ(transferFailure(directoryRead), transferFailure(EIO));
  EXPECT_EQ(openFailure(files, directoryRead, name), openFailure(files, EIO, name));
  // Refused as a file the user may not read is (above), so that the open tries the lesser
  // access for each.
  for (const int refused : {EPERM, EROFS}) {
    EXPECT_EQ(refusesAccess(EACCES), refusesAccess(refused)) << refused;
    EXPECT_EQ(openFailure(files, EACCES, name), openFailure(files, refused, name)) << refused;
    EXPECT_EQ(transferFailure(EACCES), transferFailure(refused)) << refused;
  }
}

TEST(PosixSystemErrors, ALockHeldByAnotherFileIsWaitedForNotTakenForNoLocks) {
  const test::TempDir dir;
  dir.write("x.nes", "");
  const platform::OpenedFile holder =
      platform::openFile(dir.file("x.nes"), FileAccess::readWrite, MissingFile::mustExist);
  const platform::OpenedFile other =
      platform::openFile(dir.file("x.nes"), FileAccess::readWrite, MissingFile::mustExist);
  ASSERT_EQ(0, platform::tryLockFile(holder.descriptor, platform::LockKind::exclusive));
  const int held = platform::tryLockFile(other.descriptor, platform::LockKind::exclusive);
  EXPECT_NE(0, held);
  EXPECT_FALSE(offersNoLocks(held)) << held;
  platform::closeFile(other.descriptor);
  platform::closeFile(holder.descriptor);
  // A file system without locks (some network file systems) says so with one of these.
  for (const int error : {ENOLCK, ENOSYS, EOPNOTSUPP, EINVAL, EBADF}) {
    EXPECT_TRUE(offersNoLocks(error)) << error;
  }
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
