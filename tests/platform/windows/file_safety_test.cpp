// The file layer's promises on Windows: devices refused, other programs' sharing and locks
// waited for or reported, read-only files never written, a dump replaced whole, names in
// UTF-16, long paths, links refused as dumps.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "fault/directory_snapshot.h"
#include "files/byte_file.h"
#include "files/item_file.h"
#include "files/open_files.h"
#include "files/replacement_file.h"
#include "files/same_file.h"
#include "platform/file_system.h"
#include "platform/windows/link_calls.h"
#include "support/other_programs_handle_windows.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using test::OtherProgramsHandle;
using test::snapshotOf;
using test::TempDir;
using test::WorkingDirectory;

// With everything shared, an open by the channels meets no sharing violation, and only a lock or
// an attribute can stand in their way.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Another program, qvedit_file_holder.exe beside the tests, holding a file of the directory
// with an access and a sharing mode of its own ("r", "rw"; "r", "rwd", "-") until the object
// goes. said() is its first line: "held", or "refused" and the error.
class OtherProgram {
 public:
  OtherProgram(const TempDir& dir, const char* name, const char* access, const char* share) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE inputRead = nullptr;
    HANDLE outputWrite = nullptr;
    if (!CreatePipe(&inputRead, &input_, &inherited, 0) ||
        !CreatePipe(&output_, &outputWrite, &inherited, 0)) {
      ADD_FAILURE() << "no pipes: " << GetLastError();
      return;
    }
    SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::filesystem::path holder =
        std::filesystem::path(self).parent_path() / L"qvedit_file_holder.exe";
    std::wstring command = L"\"" + holder.wstring() + L"\" \"" + (dir.path() / name).wstring() +
                           L"\" " + test::pathOfUtf8(access).wstring() + L" " +
                           test::pathOfUtf8(share).wstring();
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = inputRead;
    start.hStdOutput = outputWrite;
    start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    const bool started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &start, &process_);
    CloseHandle(inputRead);
    CloseHandle(outputWrite);
    if (!started) {
      ADD_FAILURE() << "qvedit_file_holder.exe did not start: " << GetLastError();
      return;
    }
    // Its first line, once the file is open: the handshake before the test goes on.
    char next = 0;
    DWORD got = 0;
    while (ReadFile(output_, &next, 1, &got, nullptr) && got == 1 && next != '\n') {
      said_ += next;
    }
  }
  ~OtherProgram() {
    CloseHandle(input_);  // its cue to close the file and end
    if (process_.hProcess != nullptr) {
      WaitForSingleObject(process_.hProcess, INFINITE);
      CloseHandle(process_.hProcess);
      CloseHandle(process_.hThread);
    }
    CloseHandle(output_);
  }
  OtherProgram(const OtherProgram&) = delete;
  OtherProgram& operator=(const OtherProgram&) = delete;
  const std::string& said() const { return said_; }

 private:
  HANDLE input_ = nullptr;
  HANDLE output_ = nullptr;
  PROCESS_INFORMATION process_{};
  std::string said_;
};

TEST(WindowsFileSafety, DeviceNamesAreRefusedAndNothingIsCreated) {
  TempDir dir;
  WorkingDirectory inside(dir.path());
  dir.write("rom.nes", "ROM");
  const auto before = snapshotOf(dir.path());
  OpenFiles files;
  ItemFile items(files);
  ByteFile bytes(files);
  ReplacementFile dump(files);
  for (const char* name : {"CON", "nul", "NUL.txt", "com1", "LPT9.ono", "aux.nes", "prn ",
                           "sub\\con.ono", "conout$", "\\\\.\\nul"}) {
    EXPECT_EQ(Failure::pathFileAccessError, items.open(name)) << name;
    EXPECT_EQ(Failure::pathFileAccessError, bytes.open(name, platform::MissingFile::mustExist))
        << name;
    EXPECT_EQ(Failure::pathFileAccessError, bytes.open(name, platform::MissingFile::create))
        << name;
    EXPECT_EQ(Failure::pathFileAccessError, dump.open(name)) << name;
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
    OpenFiles files;
    ByteFile rom(files);
    ASSERT_EQ(Failure::none, rom.open("rom.nes", platform::MissingFile::mustExist));
    EXPECT_FALSE(rom.refusesWrites());
    ByteFile::Change change(rom);
    ASSERT_EQ(Failure::none, change.begun());
    EXPECT_EQ(Failure::none, rom.writeAt(2, "x").failure);
    EXPECT_EQ(Failure::none, change.flush());
  }
  EXPECT_EQ("RxM", dir.read("rom.nes"));
  {
    // A program that shares the file with nobody: held (70), and left as it is.
    OtherProgramsHandle owner(dir, "rom.nes", GENERIC_READ | GENERIC_WRITE, 0);
    ASSERT_NE(INVALID_HANDLE_VALUE, owner.handle());
    OpenFiles files;
    ByteFile rom(files);
    ItemFile items(files);
    EXPECT_EQ(Failure::permissionDenied, rom.open("rom.nes", platform::MissingFile::mustExist));
    EXPECT_EQ(Failure::permissionDenied, items.open("rom.nes"));
  }
  EXPECT_EQ("RxM", dir.read("rom.nes"));
}

// What another program's sharing leaves: a file it lets others read is shown and exported
// (opened for reading only), and only a change of it is refused as held (70).
TEST(WindowsFileSafety, AFileAnotherProgramLetsOthersReadIsReadAndOnlyItsChangeRefused) {
  const struct {
    const char* access;
    const char* share;
    Failure opens;    // a ByteFile's open, and an ItemFile's where the file may be read
    bool readOnly;    // opened for reading only
    Failure changes;  // a confirmed change
  } kCases[] = {
      {"r", "rwd", Failure::none, false, Failure::none},  // a viewer that shares everything
      {"r", "r", Failure::none, true, Failure::permissionDenied},  // .NET's File.OpenRead
      {"r", "rd", Failure::none, true, Failure::permissionDenied},
      {"rw", "r", Failure::none, true, Failure::permissionDenied},  // an editor that writes
      {"rw", "rw", Failure::none, false, Failure::none},
      {"r", "w", Failure::permissionDenied, false, Failure::none},  // writable, never readable
      {"r", "-", Failure::permissionDenied, false, Failure::none},  // shared with nobody
      {"rw", "-", Failure::permissionDenied, false, Failure::none},
  };
  for (const auto& held : kCases) {
    const std::string what = std::string(held.access) + " shared " + held.share;
    TempDir dir;
    WorkingDirectory inside(dir.path());
    dir.write("rom.nes", "ROM");
    {
      OtherProgram other(dir, "rom.nes", held.access, held.share);
      ASSERT_EQ("held", other.said()) << what;
      OpenFiles files;
      ByteFile rom(files);
      ItemFile items(files);
      ASSERT_EQ(held.opens, rom.open("rom.nes", platform::MissingFile::mustExist)) << what;
      const bool readable = held.opens == Failure::none;
      EXPECT_EQ(readable ? Failure::none : Failure::permissionDenied, items.open("rom.nes"))
          << what;
      if (!readable) {
        continue;
      }
      EXPECT_EQ(held.readOnly, rom.refusesWrites()) << what;
      {
        const ByteFile::SharedRead reading(rom);  // an export's read
        ASSERT_EQ(Failure::none, reading.begun()) << what;
        EXPECT_EQ("ROM", rom.readAt(1, 3).value) << what;
      }
      ByteFile::Change change(rom);
      ASSERT_EQ(Failure::none, change.begun()) << what;
      EXPECT_EQ(held.changes, rom.writeAt(2, "x").failure) << what;
    }
    EXPECT_EQ(held.changes == Failure::none ? "RxM" : "ROM", dir.read("rom.nes")) << what;
  }
}

TEST(WindowsFileSafety, AChangeWaitsForAnotherProgramsLockThenGivesUp) {
  TempDir dir;
  WorkingDirectory inside(dir.path());
  dir.write("rom.nes", "ROM");
  OtherProgramsHandle other(dir, "rom.nes", GENERIC_READ | GENERIC_WRITE, kShareAll);
  OVERLAPPED whole{};
  ASSERT_TRUE(LockFileEx(other.handle(), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole));
  OpenFiles files;
  ByteFile rom(files);
  ASSERT_EQ(Failure::none, rom.open("rom.nes", platform::MissingFile::mustExist));
  EXPECT_EQ(Failure::permissionDenied, ByteFile::Change(rom).begun());
  ASSERT_TRUE(UnlockFileEx(other.handle(), 0, MAXDWORD, MAXDWORD, &whole));
  {
    const ByteFile::Change change(rom);
    ASSERT_EQ(Failure::none, change.begun());
    EXPECT_EQ(Failure::none, rom.writeAt(1, "r").failure);
  }
  files.closeAll();
  EXPECT_EQ("rOM", dir.read("rom.nes"));
}

// An export reads under the shared lock: other readers share it, a change excludes it.
TEST(WindowsFileSafety, AnExportsReadSharesTheLockWithReadersNotWithAChange) {
  TempDir dir;
  WorkingDirectory inside(dir.path());
  dir.write("rom.nes", "ROM");
  OtherProgramsHandle other(dir, "rom.nes", GENERIC_READ | GENERIC_WRITE, kShareAll);
  OVERLAPPED whole{};
  ASSERT_TRUE(LockFileEx(other.handle(), 0, 0, MAXDWORD, MAXDWORD, &whole));  // shared
  OpenFiles files;
  ByteFile rom(files);
  ASSERT_EQ(Failure::none, rom.open("rom.nes", platform::MissingFile::mustExist));
  {
    const ByteFile::SharedRead reading(rom);
    ASSERT_EQ(Failure::none, reading.begun());
    EXPECT_EQ("ROM", rom.readAt(1, 3).value);
  }
  ASSERT_TRUE(UnlockFileEx(other.handle(), 0, MAXDWORD, MAXDWORD, &whole));
  ASSERT_TRUE(LockFileEx(other.handle(), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole));
  EXPECT_EQ(Failure::permissionDenied, ByteFile::SharedRead(rom).begun());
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
  OpenFiles files;
  ByteFile rom(files);
  ASSERT_EQ(Failure::none, rom.open("rom.nes", platform::MissingFile::mustExist));
  EXPECT_TRUE(rom.refusesWrites());
  EXPECT_EQ("ROM", rom.readAt(1, 3).value);
  ReplacementFile dump(files);
  EXPECT_EQ(Failure::pathFileAccessError, dump.open("level1.ono"));
  files.closeAll();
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
  OpenFiles files;
  ReplacementFile dump(files);
  ASSERT_EQ(Failure::none, dump.open("level1.ono"));
  ASSERT_EQ(Failure::none, dump.writeAt(1, "new dump"));
  EXPECT_EQ("old dump, longer than the new", dir.read("level1.ono"));
  ASSERT_EQ(Failure::none, dump.putInPlace());
  files.closeAll();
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
    OpenFiles files;
    ReplacementFile dump(files);
    ASSERT_EQ(Failure::none, dump.open("level1.ono"));
    ASSERT_EQ(Failure::none, dump.writeAt(1, "new dump"));
    const Failure failure = dump.putInPlace();
    EXPECT_TRUE(failure == Failure::permissionDenied || failure == Failure::pathFileAccessError)
        << codeOf(failure);
    files.closeAll();
  }
  // The new file is gone with its closing.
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
  OpenFiles files;
  for (const auto& name : kNames) {
    ByteFile dump(files);
    ASSERT_EQ(Failure::none, dump.open(name.typed, platform::MissingFile::create)) << name.typed;
    EXPECT_EQ(Failure::none, dump.writeAt(1, "dump").failure);
  }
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
  ByteFile rom(files);
  ASSERT_EQ(Failure::none, rom.open("\xC9\x82.nes", platform::MissingFile::mustExist));
  EXPECT_EQ("ROM", rom.readAt(1, 3).value);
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
  OpenFiles files;
  ReplacementFile dump(files);
  ASSERT_EQ(Failure::none, dump.open(name));
  ASSERT_EQ(Failure::none, dump.writeAt(1, "dump"));
  ASSERT_EQ(Failure::none, dump.putInPlace());
  files.closeAll();
  ByteFile written(files);
  ASSERT_EQ(Failure::none, written.open(name, platform::MissingFile::mustExist));
  EXPECT_EQ("dump", written.readAt(1, 4).value);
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
  OpenFiles files;
  ReplacementFile dump(files);
  EXPECT_EQ(Failure::pathFileAccessError, dump.open("link.ono"));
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
  OpenFiles files;
  ReplacementFile dump(files);
  EXPECT_EQ(Failure::pathFileAccessError, dump.open("link.ono"));
  // A ROM image may be a link: it is followed.
  ByteFile rom(files);
  EXPECT_EQ(Failure::none, rom.open("link.ono", platform::MissingFile::mustExist));
  files.closeAll();
  platform::windows::takeNoFileAsLink();
  EXPECT_EQ(before, snapshotOf(dir.path()));
  // Taken as a file again, it is replaced as one.
  EXPECT_EQ(Failure::none, dump.open("link.ono"));
}

// A short 8.3 name leads to the file of its long name: the two are one file by identity.
TEST(WindowsFileSafety, AShortNameIsOneFileWithItsLongName) {
  TempDir dir;
  WorkingDirectory inside(dir.path());
  dir.write("castlelong5.ono", "ROM");
  wchar_t shortName[MAX_PATH] = {};
  const DWORD length = GetShortPathNameW(L"castlelong5.ono", shortName, MAX_PATH);
  if (length == 0 || length >= MAX_PATH || std::wstring(shortName) == L"castlelong5.ono") {
    GTEST_SKIP() << "this file system gives no short names";
  }
  const std::string shortUtf8 = test::utf8Of(std::filesystem::path(shortName));
  EXPECT_TRUE(mayNameOneFile(platform::systemFileSystem(), "castlelong5.ono", shortUtf8))
      << shortUtf8;
  EXPECT_FALSE(mayNameOneFile(platform::systemFileSystem(), "castlelong6.ono", shortUtf8));
}

TEST(WindowsFileSafety, AWriteToAFileReplacedUnderItsNameIsRefused) {
  TempDir dir;
  WorkingDirectory inside(dir.path());
  dir.write("rom.nes", "ROM");
  dir.write("copy.nes", "COPY");
  OpenFiles files;
  ByteFile rom(files);
  ASSERT_EQ(Failure::none, rom.open("rom.nes", platform::MissingFile::mustExist));
  // The open image moved aside and a copy put under its name, as a tool that keeps a backup
  // does.
  ASSERT_TRUE(MoveFileExW((dir.path() / L"rom.nes").wstring().c_str(),
                          (dir.path() / L"rom.bak").wstring().c_str(), 0));
  ASSERT_TRUE(MoveFileExW((dir.path() / L"copy.nes").wstring().c_str(),
                          (dir.path() / L"rom.nes").wstring().c_str(), 0));
  EXPECT_EQ(Failure::pathFileAccessError, rom.writeAt(1, "x").failure);
  files.closeAll();
  EXPECT_EQ("COPY", dir.read("rom.nes"));
  EXPECT_EQ("ROM", dir.read("rom.bak"));
}

}  // namespace
}  // namespace qv
