// Every call that a signal or a FUSE or NFS mount can cut short with EINTR is made again, at
// once, and what the caller sees is what an uninterrupted call gives; the calls whose file
// system cannot do what they ask are taken as the system's own refusals.
#include "platform/posix/system_calls.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include "platform/file_system.h"
#include "platform/terminal.h"
#include "support/temp_dir.h"

namespace qv::platform {
namespace {

using sys::Call;
using test::TempDir;

// Clears what a failing check left planned, so that the next test meets the system itself.
class SystemCalls : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const Call call :
         {Call::open, Call::pread, Call::pwrite, Call::write, Call::fsync, Call::fchmod,
          Call::fchown, Call::flock, Call::rename, Call::unlink, Call::mkostemp}) {
      sys::failNext(call, 0, 0);
      sys::interruptEach(call, false);
    }
  }
};

struct OpenRom {
  explicit OpenRom(const TempDir& dir) {
    dir.write("rom.nes", "0123456789");
    descriptor =
        openFile(dir.file("rom.nes"), FileAccess::readWrite, MissingFile::mustExist).descriptor;
  }
  ~OpenRom() { closeFile(descriptor); }
  int descriptor = -1;
};

TEST_F(SystemCalls, EachInterruptedCallIsMadeAgainAndDoesItsWork) {
  struct Case {
    const char* what;
    Call call;
    // Makes the call through the platform and says what went wrong, empty when nothing did.
    std::function<std::string(const TempDir&)> run;
  };
  const auto unless = [](bool fine, const std::string& problem) {
    return fine ? std::string() : problem + " (errno " + std::to_string(errno) + ")";
  };
  const Case kCases[] = {
      {"opening a file", Call::open,
       [&](const TempDir& dir) {
         dir.write("rom.nes", "R");
         const OpenedFile opened =
             openFile(dir.file("rom.nes"), FileAccess::readWrite, MissingFile::mustExist);
         closeFile(opened.descriptor);
         return unless(opened.error == 0, "not opened");
       }},
      {"opening a directory to flush it", Call::open,
       [&](const TempDir& dir) {
         const OpenedFile opened = openDirectoryOf(dir.file("castle5.ono"));
         closeFile(opened.descriptor);
         return unless(opened.error == 0, "not opened");
       }},
      {"reading", Call::pread,
       [&](const TempDir& dir) {
         const OpenRom rom(dir);
         char buffer[4] = {};
         const Transfer got = readAt(rom.descriptor, 2, buffer, sizeof buffer);
         return unless(got.error == 0 && std::string(buffer, got.count) == "2345", "not read");
       }},
      {"writing a file", Call::pwrite,
       [&](const TempDir& dir) {
         {
           const OpenRom rom(dir);
           const Transfer put = writeAt(rom.descriptor, 1, "ab", 2);
           if (put.error != 0 || put.count != 2) {
             return unless(false, "not written");
           }
         }
         return unless(dir.read("rom.nes") == "0ab3456789", "written wrong");
       }},
      {"writing the output", Call::write,
       [&](const TempDir& dir) {
         int error = 0;
         {
           const OpenRom rom(dir);
           error = writeAll(rom.descriptor, "xyz");
         }
         return unless(error == 0 && dir.read("rom.nes") == "xyz3456789", "not written");
       }},
      {"flushing", Call::fsync,
       [&](const TempDir& dir) {
         const OpenRom rom(dir);
         return unless(flushFile(rom.descriptor) == 0, "not flushed");
       }},
      {"locking and unlocking", Call::flock,
       [&](const TempDir& dir) {
         const OpenRom rom(dir);
         if (lockFile(rom.descriptor, LockKind::exclusive, 0) != 0) {
           return unless(false, "not locked");
         }
         sys::failNext(Call::flock, EINTR, 2);
         unlockFile(rom.descriptor);
         // Given up: another open file of it takes the lock at once.
         const OpenedFile other =
             openFile(dir.file("rom.nes"), FileAccess::readOnly, MissingFile::mustExist);
         const int error = lockFile(other.descriptor, LockKind::exclusive, 0);
         closeFile(other.descriptor);
         return unless(error == 0, "still locked");
       }},
      {"creating a file beside a name", Call::mkostemp,
       [&](const TempDir& dir) {
         const TemporaryFile created = createFileBeside(dir.file("castle5.ono"));
         closeFile(created.descriptor);
         removeFile(created.name);
         return unless(created.error == 0 && !created.name.empty(), "not created");
       }},
      {"setting the new file's mode", Call::fchmod,
       [&](const TempDir& dir) {
         const mode_t mask = umask(022);
         const TemporaryFile created = createFileBeside(dir.file("castle5.ono"));
         umask(mask);
         const std::uint32_t mode = statusOf(created.descriptor).permissions;
         closeFile(created.descriptor);
         removeFile(created.name);
         return unless(created.error == 0 && mode == 0644, "not 0644");
       }},
      {"giving the new file the owner and mode of the old", Call::fchown,
       [&](const TempDir& dir) {
         const TemporaryFile created = createFileBeside(dir.file("castle5.ono"));
         FileStatus like = statusOf(created.descriptor);
         like.permissions = 0604;
         const int error = takeOwnerAndPermissions(created.descriptor, like);
         const std::uint32_t mode = statusOf(created.descriptor).permissions;
         closeFile(created.descriptor);
         removeFile(created.name);
         return unless(error == 0 && mode == 0604, "not 0604");
       }},
      {"renaming", Call::rename,
       [&](const TempDir& dir) {
         dir.write("new", "N");
         return unless(renameFile(dir.file("new"), dir.file("castle5.ono")) == 0 &&
                           dir.read("castle5.ono") == "N" && !dir.exists("new"),
                       "not renamed");
       }},
      {"removing", Call::unlink,
       [&](const TempDir& dir) {
         dir.write("gone", "G");
         removeFile(dir.file("gone"));
         return unless(!dir.exists("gone"), "not removed");
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // Twice in a row: the retry is a loop, not a second try.
    sys::failNext(c.call, EINTR, 2);
    EXPECT_EQ("", c.run(dir));
    // Made through the seam, so that the interruption was met at all.
    EXPECT_EQ(0, sys::failuresLeft(c.call));
  }
}

// FAT, exFAT and network mounts keep no permission bits: a new file there is what the mount
// makes it, and still a file to write and rename into place.
TEST_F(SystemCalls, AFileWhoseModeCannotBeSetIsKeptAsTheFileSystemMadeIt) {
  for (const int error : {ENOSYS, EPERM, EOPNOTSUPP}) {
    SCOPED_TRACE(error);
    TempDir dir;
    sys::failNext(Call::fchmod, error);
    const TemporaryFile created = createFileBeside(dir.file("castle5.ono"));
    ASSERT_EQ(0, created.error);
    EXPECT_EQ(0, sys::failuresLeft(Call::fchmod));
    FileStatus like = statusOf(created.descriptor);
    like.permissions = 0604;
    // Neither the owner nor the mode.
    sys::failNext(Call::fchown, error, 2);
    sys::failNext(Call::fchmod, error);
    EXPECT_EQ(0, takeOwnerAndPermissions(created.descriptor, like));
    EXPECT_EQ(0, sys::failuresLeft(Call::fchmod));
    EXPECT_EQ(0, renameFile(created.name, dir.file("castle5.ono")));
    closeFile(created.descriptor);
    EXPECT_TRUE(dir.exists("castle5.ono"));
  }
  // Any other failure of the mode is one.
  TempDir dir;
  sys::failNext(Call::fchmod, EIO);
  const TemporaryFile failed = createFileBeside(dir.file("castle5.ono"));
  EXPECT_EQ(EIO, failed.error);
  EXPECT_EQ(-1, failed.descriptor);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  const TemporaryFile created = createFileBeside(dir.file("castle5.ono"));
  sys::failNext(Call::fchmod, EIO);
  EXPECT_EQ(EIO, takeOwnerAndPermissions(created.descriptor, statusOf(created.descriptor)));
  closeFile(created.descriptor);
  removeFile(created.name);
}

}  // namespace
}  // namespace qv::platform
