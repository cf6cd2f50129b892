// The contract of platform/file_system.h, on whichever system the tests are built for: this
// file runs on POSIX systems and, cross-built, on Windows under Wine. Each case states what
// both systems promise; what only one of them does is tested in posix/ and windows/.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>

#include "platform/file_system.h"
#include "platform/system_error.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using platform::ErrorKind;
using platform::FileAccess;
using platform::LockKind;
using platform::MissingFile;
using test::TempDir;

// A file opened for the case and closed with it.
class Opened {
 public:
  // Failure to open does not throw. The descriptor is then negative and the error stays readable,
  // so a case can expect a refusal as easily as a success. The defaults open an existing file for
  // reading and writing and create nothing.
  Opened(const std::string& name, FileAccess access = FileAccess::readWrite,
         MissingFile missing = MissingFile::mustExist)
      : file_(platform::openFile(name, access, missing)) {}
  // A failed open has nothing to close. The cases declare their TempDir first, so destruction in
  // reverse order closes the files before the directory object goes.
  ~Opened() {
    if (file_.descriptor >= 0) {
      platform::closeFile(file_.descriptor);
    }
  }
  // A copy would close the same descriptor a second time, by when the number may belong to another
  // open file.
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;

  int descriptor() const { return file_.descriptor; }
  int error() const { return file_.error; }

 private:
  platform::OpenedFile file_;
};

// Counts the direct entries of the directory, without descending. The default-constructed iterator
// is the end, and "." and ".." are not visited, so an empty directory gives 0 and a leftover
// temporary file shows up as one too many.
std::size_t entriesOf(const TempDir& dir) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir.path()),
                                                std::filesystem::directory_iterator{}));
}

TEST(FileSystemContract, OpensWhatIsThereAndCreatesOnlyWhenAsked) {
  TempDir dir;
  dir.write("rom.nes", "keep me");
  {
    // Asks for creation although the file exists, which must simply open it. The inner scope
    // closes it before its bytes are read back.
    const Opened rom(dir.file("rom.nes"), FileAccess::readWrite, MissingFile::create);
    ASSERT_LE(0, rom.descriptor()) << rom.error();
  }
  EXPECT_EQ("keep me", dir.read("rom.nes"));  // never truncated

  const Opened missing(dir.file("new.ono"));
  EXPECT_GT(0, missing.descriptor());
  const ErrorKind missingKind = platform::errorKind(missing.error());
  // Two kinds are accepted because POSIX has one code, ENOENT, for a missing file and a missing
  // directory, while Windows tells them apart.
  EXPECT_TRUE(missingKind == ErrorKind::missingFile || missingKind == ErrorKind::missingEntry);
  const Opened noDirectory(dir.file("gone/new.ono"), FileAccess::readWrite, MissingFile::create);
  EXPECT_GT(0, noDirectory.descriptor());
  const ErrorKind directoryKind = platform::errorKind(noDirectory.error());
  EXPECT_TRUE(directoryKind == ErrorKind::missingDirectory ||
              directoryKind == ErrorKind::missingEntry);
  // Checked before the next block creates this name, so it shows that the refused mustExist open
  // made nothing.
  EXPECT_FALSE(dir.exists("new.ono"));

  {
    const Opened created(dir.file("new.ono"), FileAccess::readWrite, MissingFile::create);
    ASSERT_LE(0, created.descriptor()) << created.error();
  }
  EXPECT_EQ("", dir.read("new.ono"));
}

TEST(FileSystemContract, ReadsAndWritesAtOffsets) {
  TempDir dir;
  dir.write("rom.nes", "ABCDE");
  const Opened rom(dir.file("rom.nes"));
  ASSERT_LE(0, rom.descriptor()) << rom.error();
  // The file ends at offset 4, so writing at 7 leaves a gap at 5 and 6. The gap must read as zero
  // bytes, and the size becomes 7 + 2 = 9.
  const platform::Transfer put = platform::writeAt(rom.descriptor(), 7, "xy", 2);
  EXPECT_EQ(0, put.error);
  EXPECT_EQ(2u, put.count);
  char buffer[16] = {};
  // Fewer bytes without an error: the end of the file.
  const platform::Transfer got = platform::readAt(rom.descriptor(), 3, buffer, sizeof buffer);
  EXPECT_EQ(0, got.error);
  // From offset 3 to the end at 9 there are 6 bytes, though 16 were asked for. The explicit
  // lengths keep the strings from stopping at the zero bytes.
  EXPECT_EQ(std::string("DE\0\0xy", 6), std::string(buffer, got.count));
  EXPECT_EQ(0u, platform::readAt(rom.descriptor(), 100, buffer, 4).count);
  EXPECT_EQ(0, platform::flushFile(rom.descriptor()));
  EXPECT_EQ(std::string("ABCDE\0\0xy", 9), dir.read("rom.nes"));
}

TEST(FileSystemContract, TellsKindsSizesAndIdentities) {
  TempDir dir;
  dir.write("rom.nes", "ABCDE");
  dir.write("other.nes", "ABCDE");
  const Opened rom(dir.file("rom.nes"), FileAccess::readOnly);
  const Opened again(dir.file("rom.nes"));
  const Opened other(dir.file("other.nes"));
  ASSERT_LE(0, rom.descriptor());
  const platform::FileStatus status = platform::statusOf(rom.descriptor());
  EXPECT_EQ(0, status.error);
  EXPECT_EQ(platform::FileKind::regular, status.kind);
  EXPECT_EQ(5u, status.size);
  const platform::FileStatus same = platform::statusOf(again.descriptor());
  const platform::FileStatus different = platform::statusOf(other.descriptor());
  // An inode number is unique only within its device, so both must match. other.nes has the same
  // bytes and size, which leaves identity as the thing that tells it apart.
  EXPECT_TRUE(status.device == same.device && status.inode == same.inode);
  EXPECT_FALSE(status.device == different.device && status.inode == different.inode);
  const platform::FileStatus byName = platform::statusOfName(dir.file("rom.nes"));
  EXPECT_TRUE(byName.error == 0 && byName.device == status.device && byName.inode == status.inode);

  EXPECT_EQ(platform::FileKind::directory, platform::statusOfName(test::utf8Of(dir.path())).kind);
  EXPECT_NE(0, platform::statusOfName(dir.file("missing.nes")).error);
}

// A lock excludes the locks of other open files as its kind says, on both systems, and is
// given up by unlockFile or by closing the file.
TEST(FileSystemContract, LocksExcludeOtherOpenFilesUntilGivenUp) {
  TempDir dir;
  dir.write("rom.nes", "ABCD");
  const Opened a(dir.file("rom.nes"));
  ASSERT_LE(0, a.descriptor());
  {
    const Opened b(dir.file("rom.nes"));
    ASSERT_LE(0, b.descriptor());
    // Both descriptors belong to this one process, so a lock has to belong to the open file. Locks
    // owned by the process, such as classic POSIX fcntl locks, would not conflict here.
    ASSERT_EQ(0, platform::tryLockFile(a.descriptor(), LockKind::shared));
    EXPECT_EQ(0, platform::tryLockFile(b.descriptor(), LockKind::shared));
    // b drops its own shared lock first, so the refusal of its exclusive request below is due to
    // a's shared lock alone.
    platform::unlockFile(b.descriptor());
    EXPECT_EQ(ErrorKind::inUse,
              platform::errorKind(platform::tryLockFile(b.descriptor(), LockKind::exclusive)));
    platform::unlockFile(a.descriptor());

    ASSERT_EQ(0, platform::lockFile(a.descriptor(), LockKind::exclusive, 0));
    for (const LockKind kind : {LockKind::shared, LockKind::exclusive}) {
      EXPECT_EQ(ErrorKind::inUse, platform::errorKind(platform::tryLockFile(b.descriptor(), kind)));
      // Waited for, then given up with the same answer.
      EXPECT_EQ(ErrorKind::inUse,
                platform::errorKind(platform::lockFile(b.descriptor(), kind, 30)));
    }
    platform::unlockFile(a.descriptor());
    // Deliberately not unlocked: the end of this scope closes b, and a can take the lock
    // afterwards only if closing released it.
    ASSERT_EQ(0, platform::lockFile(b.descriptor(), LockKind::exclusive, 0));
  }
  // b's lock went with b.
  EXPECT_EQ(0, platform::tryLockFile(a.descriptor(), LockKind::exclusive));
  platform::unlockFile(a.descriptor());
}

// The one test that times: a lock given up halfway through the wait asked for is taken, so
// the wait is as long as asked (a wait cut short would give up before the other lets go).
TEST(FileSystemContract, ALockIsWaitedForAsLongAsAsked) {
  TempDir dir;
  dir.write("rom.nes", "ABCD");
  const Opened mine(dir.file("rom.nes"));
  const Opened other(dir.file("rom.nes"));
  ASSERT_EQ(0, platform::tryLockFile(other.descriptor(), LockKind::exclusive));
  // Letting go after 500 of the 1000 ms leaves about half a second on either side for a slow
  // machine.
  constexpr int kWaitMs = 1000;
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds{kWaitMs / 2});
    platform::unlockFile(other.descriptor());
  });
  // EXPECT, not ASSERT: returning early would destroy a thread that was not joined, which ends the
  // whole program. The join also keeps the descriptor open until the thread has used it.
  EXPECT_EQ(0, platform::lockFile(mine.descriptor(), LockKind::exclusive, kWaitMs));
  release.join();
  platform::unlockFile(mine.descriptor());
}

TEST(FileSystemContract, ANewFileBesideANameTakesItsPlaceAtOnce) {
  TempDir dir;
  dir.write("castle5.ono", "old dump");
  const std::string name = dir.file("castle5.ono");
  // The new file must share the directory of the name it will replace, since a rename is atomic
  // only within one file system. The case owns the descriptor and closes it itself.
  const platform::TemporaryFile created = platform::createFileBeside(name);
  ASSERT_LE(0, created.descriptor) << created.error;
  EXPECT_EQ(platform::directoryOf(name), platform::directoryOf(created.name));
  EXPECT_EQ(2u, entriesOf(dir));
  EXPECT_EQ(3u, platform::writeAt(created.descriptor, 0, "new", 3).count);
  EXPECT_EQ(0, platform::flushFile(created.descriptor));
  // Taken before the rename, while the name still means the old file whose owner and permissions
  // are to be carried over.
  const platform::FileStatus like = platform::statusOfName(name);
  EXPECT_EQ(0, platform::takeOwnerAndPermissions(created.descriptor, like));
  const platform::OpenedFile directory = platform::openDirectoryOf(name);
  ASSERT_LE(0, directory.descriptor) << directory.error;
  // The contents were flushed before this, so the name never leads to unwritten data. Flushing the
  // directory afterwards makes the rename itself durable. The new file is still open here, and the
  // rename must work all the same.
  EXPECT_EQ(0, platform::renameFile(created.name, name));
  EXPECT_EQ(0, platform::flushFile(directory.descriptor));
  platform::closeFile(directory.descriptor);
  platform::closeFile(created.descriptor);
  EXPECT_EQ("new", dir.read("castle5.ono"));
  // The temporary name has gone: one entry is left of the two counted above.
  EXPECT_EQ(1u, entriesOf(dir));

  EXPECT_NE(0, platform::renameFile(dir.file("missing.ono"), name));
  platform::removeFile(name);
  // Removing a name that is already gone must do no harm.
  platform::removeFile(name);
  EXPECT_EQ(0u, entriesOf(dir));
}

// A slash at the very end does not count as the last one, so "dumps/b/" gives "dumps". A name
// without a slash gives ".", which can be opened as a directory, and one directly under the root
// keeps "/".
TEST(FileSystemContract, TheDirectoryOfANameIsWhatComesBeforeItsLastSlash) {
  const struct {
    const char* name;
    const char* directory;
  } kCases[] = {
      {"castle5.ono", "."},  {"dumps/castle5.ono", "dumps"}, {"a/b/castle5.ono", "a/b"},
      {"dumps/b/", "dumps"}, {"/castle5.ono", "/"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.directory, platform::directoryOf(c.name)) << c.name;
  }
}

// Here too a trailing slash is passed over, so "dumps/b/" gives "b". An empty name and the bare
// root have no last name and give an empty string.
TEST(FileSystemContract, TheLastNameOfANameIsWhatComesAfterItsLastSlash) {
  const struct {
    const char* name;
    const char* last;
  } kCases[] = {
      {"castle5.ono", "castle5.ono"},
      {"dumps/castle5.ono", "castle5.ono"},
      {"a/b/castle5.ono", "castle5.ono"},
      {"dumps/b/", "b"},
      {"/castle5.ono", "castle5.ono"},
      {"./X1.ono", "X1.ono"},
      {"", ""},
      {"/", ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.last, platform::lastNameOf(c.name)) << c.name;
  }
}

// A name with a part longer than any file system takes is refused by every call that takes a
// name, and nothing is made of it.
TEST(FileSystemContract, EveryCallThatTakesANameRefusesAnOverlongOne) {
  TempDir dir;
  dir.write("rom.nes", "ROM");
  // Common file systems take at most 255 bytes or characters in one part of a name, so 300 is
  // beyond them.
  const std::string overlong = dir.file(std::string(300, 'n'));
  // openDirectoryOf and createFileBeside work in the directory of the name they are given. The
  // overlong part must therefore be the directory, or they would be handed the existing temporary
  // one.
  const std::string inOverlong = overlong + "/castle5.ono";
  EXPECT_EQ(ErrorKind::badName,
            platform::errorKind(
                platform::openFile(overlong, FileAccess::readWrite, MissingFile::create).error));
  EXPECT_NE(0, platform::statusOfName(overlong).error);
  EXPECT_GT(0, platform::openDirectoryOf(inOverlong).descriptor);
  EXPECT_GT(0, platform::createFileBeside(inOverlong).descriptor);
  // The source exists, so the new name is the only reason to refuse, and rom.nes must keep its
  // name and bytes.
  EXPECT_EQ(ErrorKind::badName,
            platform::errorKind(platform::renameFile(dir.file("rom.nes"), overlong)));
  platform::removeFile(overlong);
  EXPECT_EQ(1u, entriesOf(dir));
  EXPECT_EQ("ROM", dir.read("rom.nes"));
}

}  // namespace
}  // namespace qv
