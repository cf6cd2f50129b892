// Each file call of a whole session made to fail in turn, through the file system seam: the
// first call of its kind, then the second, and so on to the last one a sound session makes,
// failing outright or coming back short. Whatever fails, the promise holds: the file holds its
// old value or its new one, "success!" only for what is on the disk, no file is left behind,
// and the old dump stays unless the new one is in place.
#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "base/run_end.h"
#include "fault/directory_snapshot.h"
#include "files/open_files.h"
#include "run/run_flow.h"
#include "support/fake_console.h"
#include "support/faulty_file_system.h"
#include "support/run_end_throws.h"
#include "support/temp_dir.h"
#include "support/workspace.h"

namespace qv::test {
namespace {

using platform::FileCall;
using Snapshot = std::map<std::string, std::string>;

constexpr FileCall kCalls[] = {FileCall::open,  FileCall::status,    FileCall::read,
                               FileCall::write, FileCall::flushFile, FileCall::flushDirectory,
                               FileCall::lock,  FileCall::rename};

const char* nameOf(FileCall call) {
  switch (call) {
    case FileCall::open:
      return "open";
    case FileCall::status:
      return "status";
    case FileCall::read:
      return "read";
    case FileCall::write:
      return "write";
    case FileCall::flushFile:
      return "flush of a file";
    case FileCall::flushDirectory:
      return "flush of a directory";
    case FileCall::lock:
      return "lock";
    case FileCall::rename:
      return "rename";
  }
  return "?";
}

struct Session {
  std::string transcript;
  Snapshot after;
};

// One whole run in a fresh workspace on the file system given.
template <class Prepare>
Session runSession(platform::FileSystem& fileSystem, const std::deque<std::string>& answers,
                   Prepare prepare) {
  Workspace ws;
  ws.writeFiles();
  prepare(ws);
  FakeConsole console(answers);
  {
    WorkingDirectory cwd(ws.dir.path());
    OpenFiles files(fileSystem);
    (void)exitStatusOf([&] { runQvedit(console, files); });
  }
  return {console.transcript(), snapshotOf(ws.dir.path())};
}

// The faults a call of the kind meets at its Nth use: an I/O error, and for the transfers a
// part moved and then the end of room.
std::vector<FaultyFileSystem::Fault> faultsAt(FileCall call, int nth) {
  std::vector<FaultyFileSystem::Fault> faults = {FaultyFileSystem::failure(call, nth, EIO)};
  if (call == FileCall::read || call == FileCall::write) {
    faults.push_back(FaultyFileSystem::shortened(call, nth, 1, ENOSPC));
  }
  return faults;
}

// Runs the session once soundly, then once for each fault of each call it made; check sees
// the call that failed, the sound run's files and each faulty run.
template <class Prepare, class Check>
void failEachCall(const std::deque<std::string>& answers, Prepare prepare, Check check) {
  FaultyFileSystem counting;
  const Session sound = runSession(counting, answers, prepare);
  ASSERT_NE(std::string::npos, sound.transcript.find("success!")) << sound.transcript;
  int runs = 0;
  for (const FileCall call : kCalls) {
    for (int nth = 1; nth <= counting.callsOf(call); ++nth) {
      for (const FaultyFileSystem::Fault& fault : faultsAt(call, nth)) {
        SCOPED_TRACE(std::string(nameOf(call)) + " " + std::to_string(nth) +
                     (fault.shortCount ? " cut short" : " failing"));
        FaultyFileSystem faulty({fault});
        check(call, sound.after, runSession(faulty, answers, prepare));
        EXPECT_TRUE(faulty.struck());
        ++runs;
      }
    }
  }
  // Every kind of call that a sound session makes has met its faults.
  for (const FileCall call : {FileCall::open, FileCall::read, FileCall::write, FileCall::lock}) {
    EXPECT_GT(counting.callsOf(call), 0) << nameOf(call);
  }
  EXPECT_GT(runs, 0);
}

TEST(EveryFileCall, AnEditHoldsTheOldOrTheNewValueAndClaimsOnlyWhatIsOnTheDisk) {
  Workspace reference;
  const Snapshot before = [&] {
    reference.writeFiles();
    return snapshotOf(reference.dir.path());
  }();
  failEachCall(
      {"r", "", "2", "y", "999", "n", "n", "n"}, [](Workspace&) {},
      [&](FileCall, const Snapshot& changed, const Session& session) {
        ASSERT_NE(before, changed);
        const bool claimed = session.transcript.find("success!") != std::string::npos;
        if (claimed) {
          EXPECT_EQ(changed, session.after) << session.transcript;
        } else {
          EXPECT_TRUE(session.after == before || session.after == changed) << session.transcript;
        }
      });
}

TEST(EveryFileCall, AnExportKeepsTheOldDumpUnlessTheNewOneIsInPlace) {
  const std::string oldDump = "ZUNK LEVEL DUMP!" + std::string(347, '\x42');
  const auto withOldDump = [&](Workspace& ws) { ws.dir.write("castle5.ono", oldDump); };
  Workspace reference;
  const Snapshot before = [&] {
    reference.writeFiles();
    withOldDump(reference);
    return snapshotOf(reference.dir.path());
  }();
  failEachCall({"c", "quorvane.nes", "castle", "5"}, withOldDump,
               [&](FileCall call, const Snapshot& exported, const Session& session) {
                 ASSERT_NE(before, exported);
                 const bool claimed = session.transcript.find("success!") != std::string::npos;
                 if (claimed) {
                   EXPECT_EQ(exported, session.after) << session.transcript;
                 } else if (call == FileCall::flushDirectory) {
                   // Only the directory's flush comes after the rename: the new dump is in
                   // place, and the failure is reported.
                   EXPECT_EQ(exported, session.after) << session.transcript;
                   EXPECT_NE(std::string::npos, session.transcript.find("UNEXPECTED ERROR"));
                 } else {
                   // The old dump, and no file of its own left beside it.
                   EXPECT_EQ(before, session.after) << session.transcript;
                 }
               });
}

}  // namespace
}  // namespace qv::test
