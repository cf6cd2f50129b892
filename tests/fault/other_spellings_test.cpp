// No run writes the ROM image or a data file under another name for it: not the export, whose
// dump may not be either, and not an edit, whose level file may not be a data file. On a file
// system that ignores case and gives each spelling an identity of its own (FAT and exFAT
// through FUSE), and on the real one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "fault/directory_snapshot.h"
#include "files/open_files.h"
#include "run/run_flow.h"
#include "support/count_of.h"
#include "support/fake_console.h"
#include "support/run_end_throws.h"
#include "support/temp_dir.h"
#include "support/workspace.h"

namespace qv::test {
namespace {

// The system's file system as one that ignores the case of ASCII letters in a file's last
// name, as FAT does, and that tells each spelling's file by an identity of its own, as
// exfat-fuse and fusefat do.
class CaseBlindFileSystem : public platform::FileSystem {
 public:
  platform::OpenedFile open(const std::string& name, platform::FileAccess access,
                            platform::MissingFile missing, platform::SymbolicLinks links) override {
    const platform::OpenedFile opened =
        platform::FileSystem::open(onDisk(name), access, missing, links);
    spellings_[opened.descriptor] = platform::lastNameOf(name);
    return opened;
  }
  platform::TemporaryFile createBeside(const std::string& name) override {
    const platform::TemporaryFile created = platform::FileSystem::createBeside(name);
    spellings_[created.descriptor] = platform::lastNameOf(created.name);
    return created;
  }
  platform::FileStatus status(int descriptor) override {
    return spelled(platform::FileSystem::status(descriptor), spellings_[descriptor]);
  }
  platform::FileStatus statusByName(const std::string& name) override {
    return spelled(platform::FileSystem::statusByName(onDisk(name)), platform::lastNameOf(name));
  }
  int rename(const std::string& from, const std::string& to) override {
    return platform::FileSystem::rename(from, onDisk(to));
  }

 private:
  // The file's name on the real disk: the entry of the directory whose name is the last name
  // but for the case of its letters, or the name as it is when there is none.
  static std::string onDisk(const std::string& name) {
    const std::string last = platform::lastNameOf(name);
    if (last.empty() || last == "." || last == "..") {
      return name;
    }
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(platform::directoryOf(name), error)) {
      const std::string entryName = entry.path().filename().string();
      if (lowerCase(entryName) == lowerCase(last)) {
        return name.substr(0, name.size() - last.size()) + entryName;
      }
    }
    return name;
  }
  static std::string lowerCase(std::string text) {
    for (char& c : text) {
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
  }
  // A file's identity as this spelling sees it; a directory's as it is.
  static platform::FileStatus spelled(platform::FileStatus status, const std::string& spelling) {
    if (status.error == 0 && status.kind == platform::FileKind::regular) {
      status.inode ^= std::hash<std::string>{}(spelling) << 20;
    }
    return status;
  }

  std::map<int, std::string> spellings_;
};

struct Session {
  std::string transcript;
  std::map<std::string, std::string> before;
  std::map<std::string, std::string> after;
};

// A whole run in the workspace, its files as they were before and after.
Session runIn(Workspace& ws, platform::FileSystem& fileSystem,
              const std::deque<std::string>& answers) {
  Session session;
  session.before = snapshotOf(ws.dir.path());
  FakeConsole console(answers);
  {
    WorkingDirectory cwd(ws.dir.path());
    OpenFiles files(fileSystem);
    (void)exitStatusOf([&] { runQvedit(console, files); });
  }
  session.transcript = console.transcript();
  session.after = snapshotOf(ws.dir.path());
  return session;
}

void expectRefusedWith75(const Session& session) {
  EXPECT_EQ(1u, countOf(session.transcript, "ERROR CODE 75")) << session.transcript;
  EXPECT_EQ(0u, countOf(session.transcript, "success!")) << session.transcript;
  EXPECT_EQ(session.before, session.after) << session.transcript;
}

// The ROM image x1.ono, and the export of level 1 under the name X: the dump X1.ono is the
// ROM image on a file system that ignores case. On one that heeds it the export is refused
// too: a rare refusal of an export that would have done no harm.
TEST(OtherSpellings, AnExportNeverWritesTheRomImageUnderAnotherSpelling) {
  CaseBlindFileSystem caseBlind;
  for (platform::FileSystem* fileSystem :
       {static_cast<platform::FileSystem*>(&caseBlind), &platform::systemFileSystem()}) {
    Workspace ws;
    ws.writeFiles();
    ws.dir.write("x1.ono", ws.rom.bytes());
    for (const char* levelName : {"X", "x"}) {
      SCOPED_TRACE(levelName);
      expectRefusedWith75(runIn(ws, *fileSystem, {"c", "x1.ono", levelName, "1"}));
    }
    // The same directory by another path.
    std::filesystem::create_directory(ws.dir.path() / "sub");
    expectRefusedWith75(runIn(ws, *fileSystem, {"c", "sub/../x1.ono", "X", "1"}));
  }
}

TEST(OtherSpellings, AnExportNeverWritesADataFile) {
  {
    Workspace ws;
    ws.writeFiles();
    // A dump name that is a data file's other name.
    ASSERT_EQ(0,
              link((ws.dir.path() / kLevelIndexName).c_str(), (ws.dir.path() / "d1.ono").c_str()));
    expectRefusedWith75(runIn(ws, platform::systemFileSystem(), {"c", kDefaultRomName, "d", "1"}));
  }
  {
    // A name close to a data file's is no data file: its dump replaces the old one.
    Workspace ws;
    ws.writeFiles();
    ws.dir.write("levels1.ono", "old");
    CaseBlindFileSystem caseBlind;
    const Session exported = runIn(ws, caseBlind, {"c", kDefaultRomName, "LEVELS", "1"});
    EXPECT_EQ(1u, countOf(exported.transcript, "success!")) << exported.transcript;
    EXPECT_EQ(363u, ws.dir.read("levels1.ono").size());
    EXPECT_FALSE(ws.dir.exists("LEVELS1.ono"));
  }
}

// A level file that is a data file is refused before a value can be written into it: under
// its own name, and under another spelling where the file system ignores case.
TEST(OtherSpellings, AnEditNeverWritesADataFile) {
  CaseBlindFileSystem caseBlind;
  const struct {
    platform::FileSystem* fileSystem;
    const char* romName;
  } kCases[] = {
      {&platform::systemFileSystem(), kLevelIndexName},
      {&platform::systemFileSystem(), kObjectTableName},
      {&platform::systemFileSystem(), "./levels.dat"},
      {&caseBlind, "LEVELS.DAT"},
      {&caseBlind, "Qvobj2.dat"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.romName);
    Workspace ws;
    ws.writeFiles();
    const Session edit = runIn(ws, *c.fileSystem, {"r", c.romName, "1", "y", "600", "n", "n", "n"});
    expectRefusedWith75(edit);
    EXPECT_EQ(0u, countOf(edit.transcript, "change time")) << edit.transcript;
  }
}

}  // namespace
}  // namespace qv::test
