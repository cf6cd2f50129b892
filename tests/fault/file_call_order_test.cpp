// The order of the file calls that a promise rests on, recorded under the file layer: a
// copy or a read-back is read under its lock, a failed export's file goes while the signals
// are still held, a file system without locks is used without them, and another run's lock is
// waited for about a second.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "files/open_files.h"
#include "run/run_flow.h"
#include "support/count_of.h"
#include "support/fake_console.h"
#include "support/faulty_file_system.h"
#include "support/run_end_throws.h"
#include "support/temp_dir.h"
#include "support/workspace.h"

namespace qv::test {
namespace {

using platform::FileCall;

// Whether a run-ending signal is held back now.
bool signalsHeld() {
  sigset_t blocked;
  sigemptyset(&blocked);
  sigprocmask(SIG_BLOCK, nullptr, &blocked);
  return sigismember(&blocked, SIGTERM) == 1;
}

// The faulty file system, noting every call that a lock, a transfer or a removal makes, with
// the name of the file it is made on.
class RecordingFileSystem : public FaultyFileSystem {
 public:
  struct Event {
    std::string what;       // "lock shared", "lock exclusive", "unlock", "read", "write", "remove"
    std::string file;       // the name the file was opened by
    std::size_t count = 0;  // the bytes a read or a write moved
    bool signalsHeld = false;  // whether the run-ending signals were held at the call
  };

  using FaultyFileSystem::FaultyFileSystem;

  const std::vector<Event>& events() const { return events_; }

  platform::OpenedFile open(const std::string& name, platform::FileAccess access,
                            platform::MissingFile missing, platform::SymbolicLinks links) override {
    const platform::OpenedFile opened = FaultyFileSystem::open(name, access, missing, links);
    names_[opened.descriptor] = name;
    return opened;
  }
  platform::TemporaryFile createBeside(const std::string& name) override {
    const platform::TemporaryFile created = FaultyFileSystem::createBeside(name);
    names_[created.descriptor] = created.name;
    return created;
  }
  platform::Transfer read(int descriptor, std::uint64_t offset, char* buffer,
                          std::size_t count) override {
    const platform::Transfer got = FaultyFileSystem::read(descriptor, offset, buffer, count);
    note("read", descriptor, got.count);
    return got;
  }
  platform::Transfer write(int descriptor, std::uint64_t offset, const char* bytes,
                           std::size_t count) override {
    const platform::Transfer put = FaultyFileSystem::write(descriptor, offset, bytes, count);
    note("write", descriptor, put.count);
    return put;
  }
  int lock(int descriptor, platform::LockKind kind, int waitMs) override {
    note(kind == platform::LockKind::shared ? "lock shared" : "lock exclusive", descriptor, 0);
    return FaultyFileSystem::lock(descriptor, kind, waitMs);
  }
  void unlock(int descriptor) override {
    note("unlock", descriptor, 0);
    FaultyFileSystem::unlock(descriptor);
  }
  void remove(const std::string& name) override {
    events_.push_back({"remove", name, 0, signalsHeld()});
    FaultyFileSystem::remove(name);
  }

 private:
  void note(const char* what, int descriptor, std::size_t count) {
    events_.push_back({what, names_[descriptor], count, signalsHeld()});
  }

  std::map<int, std::string> names_;
  std::vector<Event> events_;
};

struct RecordedRun {
  std::string transcript;
  Workspace ws;
};

// One whole run of the answers in a fresh workspace, on the file system given.
void runOn(platform::FileSystem& fileSystem, const std::deque<std::string>& answers,
           RecordedRun& run) {
  run.ws.writeFiles();
  FakeConsole console(answers);
  {
    WorkingDirectory cwd(run.ws.dir.path());
    OpenFiles files(fileSystem);
    (void)exitStatusOf([&] { runQvedit(console, files); });
  }
  run.transcript = console.transcript();
}

// The bytes read from the file while it was locked, from the lock of the kind up to its
// unlock; each such stretch in turn.
std::vector<std::size_t> bytesReadUnderLocks(const std::vector<RecordingFileSystem::Event>& events,
                                             const std::string& file, const std::string& lock,
                                             const std::string& after = "") {
  std::vector<std::size_t> stretches;
  bool locked = false;
  bool begun = false;
  std::size_t read = 0;
  for (const RecordingFileSystem::Event& event : events) {
    if (event.file != file) {
      continue;
    }
    if (event.what == lock) {
      locked = true;
      begun = after.empty();
      read = 0;
    } else if (locked && event.what == after) {
      begun = true;
    } else if (locked && begun && event.what == "read") {
      read += event.count;
    } else if (locked && event.what == "unlock") {
      stretches.push_back(read);
      locked = false;
    }
  }
  return stretches;
}

const std::string kRom = kDefaultRomName;

// The time limit's two bytes and the crystal requirement's byte are read back, after their
// write, before the lock that kept other runs out is given up.
TEST(FileCallOrder, AChangeIsReadBackBeforeItsLockIsGivenUp) {
  RecordingFileSystem fileSystem;
  RecordedRun run;
  runOn(fileSystem, {"r", kRom, "3", "y", "600", "y", "7", "n", "n"}, run);
  ASSERT_EQ(2, countOf(run.transcript, "success!")) << run.transcript;
  EXPECT_EQ((std::vector<std::size_t>{2, 1}),
            bytesReadUnderLocks(fileSystem.events(), kRom, "lock exclusive", "write"));
}

// The export's record is copied whole under the shared lock that an edit of another run waits
// for.
TEST(FileCallOrder, AnExportReadsTheRecordUnderItsLock) {
  RecordingFileSystem fileSystem;
  RecordedRun run;
  runOn(fileSystem, {"c", kRom, "castle", "5"}, run);
  ASSERT_NE(std::string::npos, run.transcript.find("success!")) << run.transcript;
  EXPECT_EQ((std::vector<std::size_t>{347}),
            bytesReadUnderLocks(fileSystem.events(), kRom, "lock shared"));
}

// A failed export's new file is removed while the run-ending signals are still held, so a
// signal that came meanwhile ends a run that left nothing behind; and then they are given back.
TEST(FileCallOrder, AFailedExportRemovesItsFileBeforeTheSignalsAreGivenBack) {
  for (const FileCall call : {FileCall::write, FileCall::flushFile, FileCall::rename}) {
    SCOPED_TRACE(static_cast<int>(call));
    RecordingFileSystem fileSystem({FaultyFileSystem::failure(call, 1, EIO)});
    RecordedRun run;
    runOn(fileSystem, {"c", kRom, "castle", "5"}, run);
    ASSERT_EQ(std::string::npos, run.transcript.find("success!")) << run.transcript;
    ASSERT_TRUE(fileSystem.struck());
    int removals = 0;
    for (const RecordingFileSystem::Event& event : fileSystem.events()) {
      if (event.what == "remove") {
        ++removals;
        EXPECT_TRUE(event.signalsHeld) << event.file;
      }
    }
    EXPECT_EQ(1, removals);
    EXPECT_FALSE(signalsHeld());
    EXPECT_FALSE(run.ws.dir.exists("castle5.ono"));
  }
}

// A file system that has no locks to give (some network and FUSE mounts) is used without
// them: the change and the export go ahead.
TEST(FileCallOrder, AFileSystemWithoutLocksIsUsedUnlocked) {
  for (const int error : {ENOLCK, ENOSYS, EOPNOTSUPP}) {
    SCOPED_TRACE(error);
    {
      FaultyFileSystem fileSystem = FaultyFileSystem::failingEvery(FileCall::lock, error);
      RecordedRun run;
      runOn(fileSystem, {"r", kRom, "3", "y", "600", "n", "n", "n"}, run);
      EXPECT_EQ(1u, countOf(run.transcript, "success!")) << run.transcript;
      EXPECT_EQ(0u, countOf(run.transcript, "ERROR CODE")) << run.transcript;
      const std::string rom = run.ws.dir.read(kRom);
      EXPECT_EQ(600 % 256, static_cast<unsigned char>(rom[RomImage::offsetOf(3)]));
      EXPECT_EQ(600 / 256, static_cast<unsigned char>(rom[RomImage::offsetOf(3) + 1]));
      EXPECT_GT(fileSystem.callsOf(FileCall::lock), 0);
    }
    {
      FaultyFileSystem fileSystem = FaultyFileSystem::failingEvery(FileCall::lock, error);
      RecordedRun run;
      runOn(fileSystem, {"c", kRom, "castle", "5"}, run);
      EXPECT_NE(std::string::npos, run.transcript.find("success!")) << run.transcript;
      EXPECT_EQ(363u, run.ws.dir.read("castle5.ono").size());
    }
  }
}

// Every lock the file layer takes waits about a second for another run's.
TEST(FileCallOrder, EveryLockWaitsASecondForAnotherRuns) {
  FaultyFileSystem fileSystem;
  RecordedRun edit;
  runOn(fileSystem, {"r", kRom, "3", "y", "600", "n", "n", "n"}, edit);
  RecordedRun copy;
  runOn(fileSystem, {"c", kRom, "castle", "5"}, copy);
  ASSERT_GE(fileSystem.lockWaits().size(), 2u);
  for (const int waitMs : fileSystem.lockWaits()) {
    EXPECT_EQ(1000, waitMs);
  }
}

}  // namespace
}  // namespace qv::test
