// The file channels' promises on Windows: devices refused, other programs' sharing and locks
// waited for or reported, read-only files never written, a dump replaced whole, names in
// UTF-16, long paths, links refused as dumps.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "fault/directory_snapshot.h"
#include "files/change_guard.h"
#include "files/file_channels.h"
#include "files/reading_guard.h"
#include "platform/file_system.h"
#include "platform/windows/link_calls.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using test::snapshotOf;
using test::TempDir;
using test::WorkingDirectory;

// Another program's handle on a file of the directory.
class OtherProgramsHandle {
 public:
  OtherProgramsHandle(const TempDir& dir, const char* name, DWORD access, DWORD share)
      : handle_(CreateFileW((dir.path() / test::pathOfUtf8(name)).wstring().c_str(), access, share,
                            nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~OtherProgramsHandle() { CloseHandle(handle_); }
  OtherProgramsHandle(const OtherProgramsHandle&) = delete;
  OtherProgramsHandle& operator=(const OtherProgramsHandle&) = delete;
  HANDLE handle() const { return handle_; }

 private:
  HANDLE handle_;
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

TEST(WindowsFileSafety, DeviceNamesAreRefusedAndNothingIsCreated) {
  TempDir dir;
  WorkingDirectory inside(dir.path());
  dir.write("rom.nes", "ROM");
  const auto before = snapshotOf(dir.path());
  FileChannels files;
  for (const char* name : {"CON", "nul", "NUL.txt", "com1", "LPT9.ono", "aux.nes", "prn ",
                           "sub\\con.ono", "conout$", "\\\\.\\nul"}) {
    EXPECT_EQ(Failure::pathFileAccessError, files.openItemFile(name, 1)) << name;
    EXPECT_EQ(Failure::pathFileAccessError,
              files.openByteFile(name, 1, platform::MissingFile::mustExist))
        << name;
    EXPECT_EQ(Failure::pathFileAccessError,
              files.openByteFile(name, 1, platform::MissingFile::create))
        << name;
    EXPECT_EQ(Failure::pathFileAccessError, files.openReplacement(name, 1)) << name;
  }
  EXPECT_EQ(before, snapshotOf(dir.path()));
}

TEST(WindowsFileSafety, AnotherProgramsSharingDecidesWhetherTheRomImageOpens) {
  TempDir dir;
  WorkingDirectory inside(dir.path());
  dir.write("rom.nes", "ROM");
  {
    // A viewer that reads and lets others write: the image opens and takes the change.
    OtherProgramsHandle viewer(dir, "rom.nes", GENERIC_READ, kShareAll);
    ASSERT_NE(INVALID_HANDLE_VALUE, viewer.handle());
    FileChannels files;
    ASSERT_EQ(Failure::none, files.openByteFile("rom.nes", 1, platform::MissingFile::mustExist));
    EXPECT_FALSE(files.refusesWrites(1));
    ChangeGuard change(files, 1);
    ASSERT_EQ(Failure::none, change.begun());
    EXPECT_EQ(Failure::none, files.writeBytesAt(1, 2, "x"));
    EXPECT_EQ(Failure::none, change.flush());
  }
  EXPECT_EQ("RxM", dir.read("rom.nes"));
  {
    // A program that shares the file with nobody: held (70), and left as it is.
    OtherProgramsHandle owner(dir, "rom.nes", GENERIC_READ | GENERIC_WRITE, 0);
    ASSERT_NE(INVALID_HANDLE_VALUE, owner.handle());
    FileChannels files;
    EXPECT_EQ(Failure::permissionDenied,
              files.openByteFile("rom.nes", 1, platform::MissingFile::mustExist));
    EXPECT_EQ(Failure::permissionDenied, files.openItemFile("rom.nes", 2));
  }
  EXPECT_EQ("RxM", dir.read("rom.nes"));
}

TEST(WindowsFileSafety, AChangeWaitsForAnotherProgramsLockThenGivesUp) {
  TempDir dir;
  WorkingDirectory inside(dir.path());
  dir.write("rom.nes", "ROM");
  OtherProgramsHandle other(dir, "rom.nes", GENERIC_READ | GENERIC_WRITE, kShareAll);
  OVERLAPPED whole{};
  ASSERT_TRUE(LockFileEx(other.handle(), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole));
  FileChannels files;
  ASSERT_EQ(Failure::none, files.openByteFile("rom.nes", 1, platform::MissingFile::mustExist));
  EXPECT_EQ(Failure::permissionDenied, ChangeGuard(files, 1).begun());
  ASSERT_TRUE(UnlockFileEx(other.handle(), 0, MAXDWORD, MAXDWORD, &whole));
  {
    const ChangeGuard change(files, 1);
    ASSERT_EQ(Failure::none, change.begun());
    EXPECT_EQ(Failure::none, files.writeBytesAt(1, 1, "r"));
  }
  files.closeAllFiles();
  EXPECT_EQ("rOM", dir.read("rom.nes"));
}

// The one test that times: a lock given up halfway through the wait asked for is taken, so
// the wait is as long as asked (a wait cut short would give up before the other lets go).
TEST(WindowsFileSafety, ALockIsWaitedForAsLongAsAsked) {
  TempDir dir;
  WorkingDirectory inside(dir.path());
  dir.write("rom.nes", "ROM");
  OtherProgramsHandle other(dir, "rom.nes", GENERIC_READ | GENERIC_WRITE, kShareAll);
  OVERLAPPED whole{};
  ASSERT_TRUE(LockFileEx(other.handle(), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole));
  const platform::OpenedFile mine = platform::openFile("rom.nes", platform::FileAccess::readWrite,
                                                       platform::MissingFile::mustExist);
  ASSERT_EQ(0, mine.error);
  EXPECT_NE(0, platform::lockFile(mine.descriptor, platform::LockKind::shared, 0));
  constexpr int kWaitMs = 1000;
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds{kWaitMs / 2});
    OVERLAPPED from{};
    UnlockFileEx(other.handle(), 0, MAXDWORD, MAXDWORD, &from);
  });
  EXPECT_EQ(0, platform::lockFile(mine.descriptor, platform::LockKind::exclusive, kWaitMs));
  release.join();
  platform::unlockFile(mine.descriptor);
  platform::closeFile(mine.descriptor);
}

// An export reads under the shared lock: other readers share it, a change excludes it.
TEST(WindowsFileSafety, AnExportsReadSharesTheLockWithReadersNotWithAChange) {
  TempDir dir;
  WorkingDirectory inside(dir.path());
  dir.write("rom.nes", "ROM");
  OtherProgramsHandle other(dir, "rom.nes", GENERIC_READ | GENERIC_WRITE, kShareAll);
  OVERLAPPED whole{};
  ASSERT_TRUE(LockFileEx(other.handle(), 0, 0, MAXDWORD, MAXDWORD, &whole));  // shared
  FileChannels files;
  ASSERT_EQ(Failure::none, files.openByteFile("rom.nes", 1, platform::MissingFile::mustExist));
  {
    const ReadingGuard reading(files, 1);
    ASSERT_EQ(Failure::none, reading.begun());
    EXPECT_EQ("ROM", files.readBytesAt(1, 1, 3).value);
  }
  ASSERT_TRUE(UnlockFileEx(other.handle(), 0, MAXDWORD, MAXDWORD, &whole));
  ASSERT_TRUE(LockFileEx(other.handle(), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole));
  EXPECT_EQ(Failure::permissionDenied, ReadingGuard(files, 1).begun());
  ASSERT_TRUE(UnlockFileEx(other.handle(), 0, MAXDWORD, MAXDWORD, &whole));
}

TEST(WindowsFileSafety, AReadOnlyFileIsReadButNeverWrittenNorReplaced) {
  TempDir dir;
  WorkingDirectory inside(dir.path());
  dir.write("rom.nes", "ROM");
  dir.write("level1.ono", "old dump");
  for (const wchar_t* name : {L"rom.nes", L"level1.ono"}) {
    ASSERT_TRUE(SetFileAttributesW((dir.path() / name).wstring().c_str(), FILE_ATTRIBUTE_READONLY));
  }
  const auto before = snapshotOf(dir.path());
  FileChannels files;
  ASSERT_EQ(Failure::none, files.openByteFile("rom.nes", 1, platform::MissingFile::mustExist));
  EXPECT_TRUE(files.refusesWrites(1));
  EXPECT_EQ("ROM", files.readBytesAt(1, 1, 3).value);
  EXPECT_EQ(Failure::pathFileAccessError, files.openReplacement("level1.ono", 2));
  files.closeAllFiles();
  EXPECT_EQ(before, snapshotOf(dir.path()));
  for (const wchar_t* name : {L"rom.nes", L"level1.ono"}) {
    SetFileAttributesW((dir.path() / name).wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

TEST(WindowsFileSafety, ADumpIsReplacedWholeKeepingItsAttributes) {
  TempDir dir;
  WorkingDirectory inside(dir.path());
  dir.write("level1.ono", "old dump, longer than the new");
  const std::wstring dumpName = (dir.path() / L"level1.ono").wstring();
  ASSERT_TRUE(SetFileAttributesW(dumpName.c_str(), FILE_ATTRIBUTE_HIDDEN));
  FileChannels files;
  ASSERT_EQ(Failure::none, files.openReplacement("level1.ono", 1));
  ASSERT_EQ(Failure::none, files.writeBytesAt(1, 1, "new dump"));
  EXPECT_EQ("old dump, longer than the new", dir.read("level1.ono"));
  ASSERT_EQ(Failure::none, files.putInPlace(1));
  files.closeAllFiles();
  EXPECT_EQ((std::map<std::string, std::string>{{"level1.ono", "new dump"}}),
            snapshotOf(dir.path()));
  EXPECT_NE(0u, GetFileAttributesW(dumpName.c_str()) & FILE_ATTRIBUTE_HIDDEN);
}

TEST(WindowsFileSafety, ADumpAnotherProgramHoldsStaysAsItWas) {
  TempDir dir;
  WorkingDirectory inside(dir.path());
  dir.write("level1.ono", "old dump");
  {
    // Open without letting others rename or remove it: the new dump cannot take its place.
    OtherProgramsHandle holder(dir, "level1.ono", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    FileChannels files;
    ASSERT_EQ(Failure::none, files.openReplacement("level1.ono", 1));
    ASSERT_EQ(Failure::none, files.writeBytesAt(1, 1, "new dump"));
    const Failure failure = files.putInPlace(1);
    EXPECT_TRUE(failure == Failure::permissionDenied || failure == Failure::pathFileAccessError)
        << codeOf(failure);
    files.closeAllFiles();
  }
  // The new file is gone with its channel.
  EXPECT_EQ((std::map<std::string, std::string>{{"level1.ono", "old dump"}}),
            snapshotOf(dir.path()));
}

TEST(WindowsFileSafety, NamesAreTheirCharactersInUtf16) {
  TempDir dir;
  WorkingDirectory inside(dir.path());
  // Typed as PC characters: é, château, ╔ (CP437 0x82, 0x83, 0xC9).
  const struct {
    Text typed;
    const wchar_t* onDisk;
  } kNames[] = {
      {"\x82.ono", L"\u00E9.ono"},
      {"ch\x83teau.ono", L"ch\u00E2teau.ono"},
      {"\xC9.ono", L"\u2554.ono"},
  };
  FileChannels files;
  int channel = 1;
  for (const auto& name : kNames) {
    ASSERT_EQ(Failure::none, files.openByteFile(name.typed, channel, platform::MissingFile::create))
        << name.typed;
    EXPECT_EQ(Failure::none, files.writeBytesAt(channel, 1, "dump"));
    ++channel;
  }
  files.closeAllFiles();
  for (const auto& name : kNames) {
    EXPECT_NE(INVALID_FILE_ATTRIBUTES,
              GetFileAttributesW((dir.path() / name.onDisk).wstring().c_str()))
        << name.typed;
  }
  // And a file a Windows program named is found by its characters.
  const HANDLE made = CreateFileW((dir.path() / L"\u2554\u00E9.nes").wstring().c_str(),
                                  GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, made);
  DWORD written = 0;
  WriteFile(made, "ROM", 3, &written, nullptr);
  CloseHandle(made);
  ASSERT_EQ(Failure::none, files.openByteFile("\xC9\x82.nes", 1, platform::MissingFile::mustExist));
  EXPECT_EQ("ROM", files.readBytesAt(1, 1, 3).value);
}

TEST(WindowsFileSafety, PathsLongerThanTheClassicLimitWork) {
  TempDir dir;
  WorkingDirectory inside(dir.path());
  std::filesystem::path deep = dir.path();
  std::string relative;
  for (int i = 0; i < 4; ++i) {
    const std::string part(80, static_cast<char>('a' + i));
    deep /= part;
    relative += part + "\\";
    std::filesystem::create_directory(deep);
  }
  const std::string name = relative + "level1.ono";
  ASSERT_GT(test::utf8Of(dir.path() / test::pathOfUtf8(name)).size(), 330u);
  FileChannels files;
  ASSERT_EQ(Failure::none, files.openReplacement(name, 1));
  ASSERT_EQ(Failure::none, files.writeBytesAt(1, 1, "dump"));
  ASSERT_EQ(Failure::none, files.putInPlace(1));
  files.closeAllFiles();
  ASSERT_EQ(Failure::none, files.openByteFile(name, 1, platform::MissingFile::mustExist));
  EXPECT_EQ("dump", files.readBytesAt(1, 1, 4).value);
}

TEST(WindowsFileSafety, ADumpNameThatIsALinkIsRefused) {
  TempDir dir;
  WorkingDirectory inside(dir.path());
  dir.write("target.ono", "target");
  const std::wstring link = (dir.path() / L"link.ono").wstring();
  // Wine 8 answers that it made the link and makes none.
  if (!CreateSymbolicLinkW(link.c_str(), L"target.ono", 0) ||
      GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES) {
    GTEST_SKIP() << "no symbolic links here";
  }
  FileChannels files;
  EXPECT_EQ(Failure::pathFileAccessError, files.openReplacement("link.ono", 1));
  EXPECT_EQ("target", dir.read("target.ono"));
}

// The same where no link can be made (Wine): a file taken as a link to itself by the calls
// that tell links, which the open must ask not to follow it, and then refuse.
TEST(WindowsFileSafety, ADumpNameTakenAsALinkIsRefused) {
  TempDir dir;
  WorkingDirectory inside(dir.path());
  dir.write("link.ono", "target");
  {
    OtherProgramsHandle file(dir, "link.ono", GENERIC_READ, kShareAll);
    BY_HANDLE_FILE_INFORMATION info{};
    ASSERT_TRUE(GetFileInformationByHandle(file.handle(), &info));
    platform::windows::takeFileAsLink(
        info.dwVolumeSerialNumber,
        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
  }
  const auto before = snapshotOf(dir.path());
  FileChannels files;
  EXPECT_EQ(Failure::pathFileAccessError, files.openReplacement("link.ono", 1));
  // A ROM image may be a link: it is followed.
  EXPECT_EQ(Failure::none, files.openByteFile("link.ono", 2, platform::MissingFile::mustExist));
  files.closeAllFiles();
  platform::windows::takeNoFileAsLink();
  EXPECT_EQ(before, snapshotOf(dir.path()));
  // Taken as a file again, it is replaced as one.
  EXPECT_EQ(Failure::none, files.openReplacement("link.ono", 1));
}

TEST(WindowsFileSafety, AWriteToAFileReplacedUnderItsNameIsRefused) {
  TempDir dir;
  WorkingDirectory inside(dir.path());
  dir.write("rom.nes", "ROM");
  dir.write("copy.nes", "COPY");
  FileChannels files;
  ASSERT_EQ(Failure::none, files.openByteFile("rom.nes", 1, platform::MissingFile::mustExist));
  // The open image moved aside and a copy put under its name, as a tool that keeps a backup
  // does.
  ASSERT_TRUE(MoveFileExW((dir.path() / L"rom.nes").wstring().c_str(),
                          (dir.path() / L"rom.bak").wstring().c_str(), 0));
  ASSERT_TRUE(MoveFileExW((dir.path() / L"copy.nes").wstring().c_str(),
                          (dir.path() / L"rom.nes").wstring().c_str(), 0));
  EXPECT_EQ(Failure::pathFileAccessError, files.writeBytesAt(1, 1, "x"));
  files.closeAllFiles();
  EXPECT_EQ("COPY", dir.read("rom.nes"));
  EXPECT_EQ("ROM", dir.read("rom.bak"));
}

}  // namespace
}  // namespace qv
