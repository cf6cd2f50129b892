// The file layer's promises that only POSIX's means can show: FIFOs and devices, permission
// bits, descriptor limits, leases, flock locks held by another open file, signals, errno
// values as faults, files renamed or removed while open. The system-neutral part is in the
// tests beside this folder, which run under Wine too.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fault/directory_snapshot.h"
#include "files/byte_file.h"
#include "files/item_file.h"
#include "files/open_files.h"
#include "files/replacement_file.h"
#include "support/child_process.h"
#include "support/faulty_file_system.h"
#include "support/shown_bytes.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using test::FaultyFileSystem;
using test::inChildProcess;
using test::kAsCaller;
using test::kAsNobody;
using test::shown;
using test::TempDir;
namespace fs = std::filesystem;

TEST(FileLayerPosix, MapsRefusalsOfTheFileSystem) {
  TempDir dir;
  dir.write("file", "x");
  std::filesystem::create_directory(dir.path() / "sub");
  ASSERT_EQ(0, mkfifo(dir.file("fifo").c_str(), 0666));
  struct {
    std::string name;
    Failure failure;
  } kCases[] = {
      {dir.file("missing"), Failure::fileNotFound},
      {dir.file("no-dir/missing"), Failure::pathNotFound},
      {dir.file("file/missing"), Failure::pathNotFound},
      {dir.file("sub"), Failure::pathFileAccessError},
      {dir.file("sub/"), Failure::pathFileAccessError},
      // Opening a FIFO must neither wait for a writer nor hand out a file that hangs.
      {dir.file("fifo"), Failure::pathFileAccessError},
      // Devices read endless or no bytes, and /dev/full takes writes that never read back.
      {"/dev/null", Failure::pathFileAccessError},
      {"/dev/zero", Failure::pathFileAccessError},
      {"/dev/full", Failure::pathFileAccessError},
      {dir.file("file") + std::string(1, '\0') + "x", Failure::badFileName},
      {dir.file(std::string(300, 'n')), Failure::badFileName},
  };
  OpenFiles files;
  ItemFile items(files);
  ByteFile bytes(files);
  for (const auto& c : kCases) {
    const std::string name = shown(c.name);
    EXPECT_EQ(codeOf(c.failure), codeOf(items.open(c.name))) << name;
    EXPECT_EQ(codeOf(c.failure), codeOf(bytes.open(c.name, kMustExist))) << name;
    EXPECT_FALSE(items.isOpen() || bytes.isOpen()) << name;
  }
  // Creating cannot help a missing directory, nor a directory.
  EXPECT_EQ(Failure::pathNotFound, bytes.open(dir.file("no-dir/new"), kCreatesMissing));
  EXPECT_EQ(Failure::pathFileAccessError, bytes.open(dir.file("sub"), kCreatesMissing));
  // Nor a link to a file in a missing directory: a missing file is no answer when creating,
  // and 53 would make the trap say that the level file does not exist.
  std::filesystem::create_symlink(dir.path() / "no-dir" / "target", dir.path() / "link");
  EXPECT_EQ(Failure::pathNotFound, bytes.open(dir.file("link"), kCreatesMissing));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "no-dir"));
}

std::string mismatch(const char* what, Failure expected, Failure got) {
  if (expected == got) {
    return "";
  }
  return std::string(what) + ": expected " + std::to_string(codeOf(expected)) + ", got " +
         std::to_string(codeOf(got)) + "\n";
}

TEST(FileLayerPosix, FallsBackToTheAccessTheFileAllows) {
  TempDir dir;
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
  dir.write("read-only.nes", "RO");
  dir.write("write-only.nes", "WO");
  dir.write("hidden.dat", "x");
  chmod(dir.file("read-only.nes").c_str(), 0444);
  chmod(dir.file("write-only.nes").c_str(), 0222);
  chmod(dir.file("hidden.dat").c_str(), 0);
  std::filesystem::create_directory(dir.path() / "closed");
  chmod(dir.file("closed").c_str(), 0555);
  const std::optional<std::string> problems = inChildProcess(
      [&dir] {
        OpenFiles files;
        ByteFile readOnlyFile(files);
        ByteFile writeOnlyFile(files);
        ItemFile hiddenItems(files);
        ByteFile other(files);
        std::string found;
        found += mismatch("open read-only", Failure::none,
                          readOnlyFile.open(dir.file("read-only.nes"), kMustExist));
        const Outcome<Text> readOnly = readOnlyFile.readAt(1, 3);
        found += mismatch("read read-only", Failure::none, readOnly.failure);
        if (readOnly.value != std::string("RO\0", 3)) {
          found += "read read-only gave \"" + shown(readOnly.value) + "\"\n";
        }
        found += mismatch("write read-only", Failure::pathFileAccessError,
                          readOnlyFile.writeAt(1, "x").failure);
        if (!readOnlyFile.refusesWrites()) {
          found += "a file opened for reading only does not say that it refuses writes\n";
        }
        // A file that could only be written can be neither shown nor checked: not used.
        found += mismatch("open write-only", Failure::pathFileAccessError,
                          writeOnlyFile.open(dir.file("write-only.nes"), kMustExist));
        found += mismatch("read write-only", Failure::badFileNameOrNumber,
                          writeOnlyFile.readAt(1, 1).failure);
        found += mismatch("open unreadable items", Failure::pathFileAccessError,
                          hiddenItems.open(dir.file("hidden.dat")));
        found += mismatch("open unreadable bytes", Failure::pathFileAccessError,
                          other.open(dir.file("hidden.dat"), kMustExist));
        found += mismatch("create in a closed directory", Failure::pathFileAccessError,
                          other.open(dir.file("closed/new.ono"), kCreatesMissing));
        return found;
      },
      kAsNobody);
  if (!problems.has_value()) {
    GTEST_SKIP() << "no unprivileged user to run as, so permission bits cannot be tried";
  }
  EXPECT_EQ("", *problems);
  EXPECT_EQ("RO", dir.read("read-only.nes"));
  // The test may not read a write-only file either, unless it runs as root.
  chmod(dir.file("write-only.nes").c_str(), 0644);
  EXPECT_EQ("WO", dir.read("write-only.nes"));
}

TEST(FileLayerPosix, TooManyOpenFilesIsCode67) {
  TempDir dir;
  dir.write("a.dat", "x");
  const std::optional<std::string> problems = inChildProcess(
      [&dir] {
        const rlimit few{8, 8};
        if (setrlimit(RLIMIT_NOFILE, &few) != 0) {
          return std::string("setrlimit failed\n");
        }
        OpenFiles files;
        std::vector<std::unique_ptr<ItemFile>> opened;
        Failure last = Failure::none;
        while (opened.size() < 20 && last == Failure::none) {
          opened.push_back(std::make_unique<ItemFile>(files));
          last = opened.back()->open(dir.file("a.dat"));
        }
        return mismatch("open beyond the limit", Failure::tooManyFiles, last);
      },
      kAsCaller);
  if (!problems.has_value()) {
    GTEST_SKIP() << "no child process could be started";
  }
  EXPECT_EQ("", *problems);
}

// A file another program holds but lets others read opens for reading only: it is shown and
// exported, and only a change of it is refused as held (70).
TEST(FileLayerPosix, FileHeldByAnotherProgramIsReadAndItsChangeIsCode70) {
  // A running program cannot be opened for writing, even by one who may write it.
  const std::string running = std::filesystem::read_symlink("/proc/self/exe").string();
  OpenFiles files;
  ByteFile program(files);
  if (access(running.c_str(), W_OK) == 0) {
    ASSERT_EQ(Failure::none, program.open(running, kMustExist));
    EXPECT_TRUE(program.refusesWrites());
    EXPECT_EQ(std::string("\x7f") + "ELF", program.readAt(1, 4).value);
    EXPECT_EQ(Failure::permissionDenied, program.writeAt(1, "\x7f").failure);
  }
  // A lease makes an open for writing wait for the holder to give the file up; it is refused
  // at once, and the open for reading, which a read lease lets through, is taken.
  TempDir dir;
  dir.write("leased.nes", "L");
  const std::optional<std::string> problems = inChildProcess(
      [&dir] {
        signal(SIGIO, SIG_IGN);
        const int holder = open(dir.file("leased.nes").c_str(), O_RDONLY);
        if (holder < 0 || fcntl(holder, F_SETLEASE, F_RDLCK) != 0) {
          return std::string("skip");
        }
        OpenFiles leasedFiles;
        ByteFile leased(leasedFiles);
        const std::string opened = mismatch("open under a lease", Failure::none,
                                            leased.open(dir.file("leased.nes"), kMustExist));
        return opened + mismatch("a change under a lease", Failure::permissionDenied,
                                 leased.writeAt(1, "x").failure);
      },
      kAsCaller);
  ASSERT_TRUE(problems.has_value());
  if (*problems == "skip") {
    GTEST_SKIP() << "this file system grants no leases";
  }
  EXPECT_EQ("", *problems);
  EXPECT_EQ("L", dir.read("leased.nes"));
}

// A change of two bytes is never cut in two: a signal that comes between them acts once the
// change has ended, and the file holds both bytes.
TEST(FileChanges, ASignalDuringAChangeActsAfterItsLastByte) {
  TempDir dir;
  dir.write("rom.nes", "ABCD");
  const pid_t child = fork();
  if (child == 0) {
    OpenFiles files;
    ByteFile rom(files);
    if (rom.open(dir.file("rom.nes"), kMustExist) != Failure::none) {
      _exit(1);
    }
    {
      ByteFile::Change change(rom);
      if (change.begun() != Failure::none) {
        _exit(1);
      }
      const Failure low = rom.writeAt(2, "x").failure;
      kill(getpid(), SIGTERM);
      const Failure high = rom.writeAt(3, "y").failure;
      if (low != Failure::none || high != Failure::none || change.flush() != Failure::none) {
        _exit(2);
      }
    }
    _exit(3);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ("AxyD", dir.read("rom.nes"));
}

TEST(FileChanges, AFileLockedByAnotherProgramIsWaitedForThenRefusedWith70) {
  TempDir dir;
  dir.write("rom.nes", "ABCD");
  const int other = open(dir.file("rom.nes").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(0, flock(other, LOCK_EX));
  OpenFiles files;
  ByteFile rom(files);
  ASSERT_EQ(Failure::none, rom.open(dir.file("rom.nes"), kMustExist));
  EXPECT_EQ(Failure::permissionDenied, ByteFile::Change(rom).begun());
  flock(other, LOCK_UN);
  {
    const ByteFile::Change change(rom);
    EXPECT_EQ(Failure::none, change.begun());
    // Held now by the file: the other program is kept out until the change ends.
    EXPECT_NE(0, flock(other, LOCK_EX | LOCK_NB));
  }
  EXPECT_EQ(0, flock(other, LOCK_EX | LOCK_NB));
  close(other);
}

// The system's file system, but a lock call that asks for a wait lets a lock of another open
// file go within it: the other run's change ends while this one waits. The system's wait itself
// (that it lasts as long as asked) is the file system contract's test; here a lock asked for
// without a wait finds the other's lock still held.
class LockGivenUpMeanwhile : public platform::FileSystem {
 public:
  explicit LockGivenUpMeanwhile(int other) : other_(other) {}
  int lock(int descriptor, platform::LockKind kind, int waitMs) override {
    if (waitMs > 0) {
      flock(other_, LOCK_UN);
    }
    return platform::FileSystem::lock(descriptor, kind, waitMs);
  }

 private:
  int other_;
};

// Another run's change is waited for, so a change that ends within the wait is no refusal.
TEST(FileChanges, ALockGivenUpWithinTheWaitIsTaken) {
  TempDir dir;
  dir.write("rom.nes", "ABCD");
  const int other = open(dir.file("rom.nes").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(0, flock(other, LOCK_EX));
  LockGivenUpMeanwhile fileSystem(other);
  OpenFiles files(fileSystem);
  ByteFile rom(files);
  ASSERT_EQ(Failure::none, rom.open(dir.file("rom.nes"), kMustExist));
  EXPECT_EQ(Failure::none, ByteFile::Change(rom).begun());
  close(other);
}

// A read under the shared lock goes on beside other readers, waits for a writer (then 70),
// and keeps writers out until it is given up.
TEST(FileChanges, AReadingLockSharesWithReadersOnly) {
  TempDir dir;
  dir.write("rom.nes", "ABCD");
  const int other = open(dir.file("rom.nes").c_str(), O_RDONLY | O_CLOEXEC);
  OpenFiles files;
  ByteFile rom(files);
  ASSERT_EQ(Failure::none, rom.open(dir.file("rom.nes"), kMustExist));
  ASSERT_EQ(0, flock(other, LOCK_SH));
  {
    const ByteFile::SharedRead reading(rom);
    EXPECT_EQ(Failure::none, reading.begun());
    EXPECT_NE(0, flock(other, LOCK_EX | LOCK_NB));
  }
  EXPECT_EQ(0, flock(other, LOCK_EX | LOCK_NB));
  EXPECT_EQ(Failure::permissionDenied, ByteFile::SharedRead(rom).begun());
  close(other);
}

// Everything that can fail comes before the rename, so the old file keeps its name; only the
// directory's flush comes after it: reported, with the new file in place.
TEST(Replacements, FailBeforeTheRenameOrSayThatTheNewFileIsInPlace) {
  using test::FileCall;
  const struct {
    const char* what;
    FileCall call;
    int error;
    Failure failure;
    const char* content;
  } kCases[] = {
      {"the file's flush", FileCall::flushFile, EIO, Failure::pathFileAccessError, "old dump"},
      {"a directory that cannot be read", FileCall::open, EACCES, Failure::pathFileAccessError,
       "old dump"},
      {"no descriptor left", FileCall::open, EMFILE, Failure::tooManyFiles, "old dump"},
      {"the rename", FileCall::rename, EXDEV, Failure::pathFileAccessError, "old dump"},
      {"the directory's flush", FileCall::flushDirectory, EIO, Failure::pathFileAccessError,
       "new dump"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("castle5.ono", "old dump");
    FaultyFileSystem faulty;
    OpenFiles files(faulty);
    ReplacementFile dump(files);
    ASSERT_EQ(Failure::none, dump.open(dir.file("castle5.ono")));
    ASSERT_EQ(Failure::none, dump.writeAt(1, "new dump"));
    faulty.add(FaultyFileSystem::failure(c.call, faulty.callsOf(c.call) + 1, c.error));
    EXPECT_EQ(c.failure, dump.putInPlace());
    EXPECT_TRUE(faulty.struck());
    files.closeAll();
    EXPECT_EQ(c.content, dir.read("castle5.ono"));
    EXPECT_EQ(1, std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}));
  }
}

TEST(FileChanges, AWriteToAFileNoLongerUnderItsNameFailsWith75) {
  TempDir dir;
  dir.write("rom.nes", "ABCD");
  dir.write("copy.nes", "ABCD");
  dir.write("gone.nes", "ABCD");
  OpenFiles files;
  ByteFile rom(files);
  ByteFile gone(files);
  ASSERT_EQ(Failure::none, rom.open(dir.file("rom.nes"), kMustExist));
  ASSERT_EQ(Failure::none, gone.open(dir.file("gone.nes"), kMustExist));
  // Another tool puts a copy in the file's place, or removes it.
  std::filesystem::rename(dir.path() / "copy.nes", dir.path() / "rom.nes");
  std::filesystem::remove(dir.path() / "gone.nes");
  EXPECT_EQ(Failure::pathFileAccessError, rom.writeAt(1, "x").failure);
  EXPECT_EQ(Failure::pathFileAccessError, gone.writeAt(1, "x").failure);
  EXPECT_EQ("ABCD", rom.readAt(1, 4).value);
  EXPECT_EQ("ABCD", dir.read("rom.nes"));
}

TEST(FileChanges, AFlushThatFailsIsReportedAsAWriteWould) {
  const struct {
    int error;
    Failure failure;
  } kCases[] = {{EIO, Failure::pathFileAccessError}, {ENOSPC, Failure::diskFull}};
  for (const auto& c : kCases) {
    TempDir dir;
    dir.write("rom.nes", "ABCD");
    dir.write("castle5.ono", "old dump");
    const auto before = test::snapshotOf(dir.path());
    auto failingDisk = FaultyFileSystem::failingEvery(test::FileCall::flushFile, c.error);
    OpenFiles files(failingDisk);
    ByteFile rom(files);
    ASSERT_EQ(Failure::none, rom.open(dir.file("rom.nes"), kMustExist));
    EXPECT_EQ(c.failure, ByteFile::Change(rom).flush());
    // A new dump that cannot be put on the disk never takes the name.
    ReplacementFile dump(files);
    ASSERT_EQ(Failure::none, dump.open(dir.file("castle5.ono")));
    ASSERT_EQ(Failure::none, dump.writeAt(1, "new dump"));
    EXPECT_EQ(c.failure, dump.putInPlace());
    files.closeAll();
    EXPECT_EQ(before, test::snapshotOf(dir.path()));
  }
}

// Nothing is written through a file opened for reading only, so nothing is flushed: a read-only
// file system that has no flush at all (fsync fails with EINVAL there) adds no failure.
TEST(FileChanges, AFileThatMayOnlyBeReadHasNothingToFlush) {
  TempDir dir;
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
  dir.write("rom.nes", "ABCD");
  chmod(dir.file("rom.nes").c_str(), 0444);
  const std::optional<std::string> problems = inChildProcess(
      [&dir] {
        auto failingDisk = FaultyFileSystem::failingEvery(test::FileCall::flushFile, EIO);
        OpenFiles files(failingDisk);
        ByteFile rom(files);
        std::string found =
            mismatch("open", Failure::none, rom.open(dir.file("rom.nes"), kMustExist));
        ByteFile::Change change(rom);
        found += mismatch("change", Failure::none, change.begun());
        found += mismatch("flush", Failure::none, change.flush());
        return found;
      },
      kAsNobody);
  if (!problems.has_value()) {
    GTEST_SKIP() << "no unprivileged user to run as, so permission bits cannot be tried";
  }
  EXPECT_EQ("", *problems);
}

TEST(Replacements, NeverGoThroughALinkNorReplaceWhatIsNoFile) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "elsewhere");
  dir.write("work.nes", "work");
  dir.write("elsewhere/rom.nes", "rom");
  std::filesystem::create_directory(dir.path() / "sub5.ono");
  ASSERT_EQ(0, mkfifo(dir.file("fifo5.ono").c_str(), 0644));
  std::filesystem::create_symlink("work.nes", dir.path() / "near5.ono");
  std::filesystem::create_symlink(dir.path() / "elsewhere" / "rom.nes", dir.path() / "far5.ono");
  std::filesystem::create_symlink("missing.nes", dir.path() / "dangling5.ono");
  const auto before = test::snapshotOf(dir.path());
  const struct {
    const char* name;
    Failure failure;
  } kCases[] = {
      {"near5.ono", Failure::pathFileAccessError},
      {"far5.ono", Failure::pathFileAccessError},
      {"dangling5.ono", Failure::pathFileAccessError},
      {"sub5.ono", Failure::pathFileAccessError},
      {"fifo5.ono", Failure::pathFileAccessError},
      {"nodir/castle5.ono", Failure::pathNotFound},
      {"", Failure::badFileNameOrNumber},
  };
  OpenFiles files;
  ReplacementFile dump(files);
  for (const auto& c : kCases) {
    const Text name = c.name[0] == '\0' ? Text() : Text(dir.file(c.name));
    EXPECT_EQ(codeOf(c.failure), codeOf(dump.open(name))) << c.name;
    EXPECT_FALSE(dump.identity().has_value()) << c.name;
  }
  EXPECT_EQ(before, test::snapshotOf(dir.path()));
}

}  // namespace
}  // namespace qv
