// File systems that cannot do everything (FAT and exFAT through FUSE, network mounts): a new
// dump whose mode or owner cannot be set is still written and put in place, a file system
// without locks is edited without them, and calls interrupted (EINTR) change nothing the user
// sees. The system calls fail through the platform's seam.
#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <string>

#include "fault/directory_snapshot.h"
#include "files/open_files.h"
#include "platform/posix/system_calls.h"
#include "run/run_flow.h"
#include "support/count_of.h"
#include "support/fake_console.h"
#include "support/run_end_throws.h"
#include "support/temp_dir.h"
#include "support/workspace.h"

namespace qv::test {
namespace {

using platform::sys::Call;

// Every call of the kind fails so for the rest of the test, and no longer after it.
class FailingCalls {
 public:
  FailingCalls(std::initializer_list<Call> calls, int error) : calls_(calls) {
    for (const Call call : calls_) {
      platform::sys::failNext(call, error, 1000);
    }
  }
  ~FailingCalls() {
    for (const Call call : calls_) {
      platform::sys::failNext(call, 0, 0);
    }
  }
  FailingCalls(const FailingCalls&) = delete;
  FailingCalls& operator=(const FailingCalls&) = delete;
  bool met(Call call) const { return platform::sys::failuresLeft(call) < 1000; }

 private:
  std::vector<Call> calls_;
};

std::string runIn(const Workspace& ws, const std::deque<std::string>& answers) {
  FakeConsole console(answers);
  WorkingDirectory cwd(ws.dir.path());
  OpenFiles files;
  (void)exitStatusOf([&] { runQvedit(console, files); });
  return console.transcript();
}

TEST(LimitedFileSystems, AnExportWhereModesAndOwnersCannotBeSetPutsItsDumpInPlace) {
  for (const int error : {ENOSYS, EPERM, EOPNOTSUPP}) {
    SCOPED_TRACE(error);
    Workspace ws;
    ws.writeFiles();
    ws.dir.write("castle5.ono", "old dump");
    const FailingCalls failing({Call::fchmod, Call::fchown}, error);
    const std::string transcript = runIn(ws, {"c", kDefaultRomName, "castle", "5"});
    EXPECT_EQ(1u, countOf(transcript, "success!")) << transcript;
    EXPECT_EQ(0u, countOf(transcript, "ERROR CODE")) << transcript;
    EXPECT_EQ(363u, ws.dir.read("castle5.ono").size());
    EXPECT_TRUE(failing.met(Call::fchmod));
    EXPECT_TRUE(failing.met(Call::fchown));
  }
}

TEST(LimitedFileSystems, AFileSystemWithoutLocksIsEditedAndCopiedUnlocked) {
  for (const int error : {ENOSYS, ENOLCK, EOPNOTSUPP}) {
    SCOPED_TRACE(error);
    Workspace ws;
    ws.writeFiles();
    const FailingCalls failing({Call::flock}, error);
    const std::string edit = runIn(ws, {"r", kDefaultRomName, "2", "y", "600", "n", "n", "n"});
    EXPECT_EQ(1u, countOf(edit, "success!")) << edit;
    EXPECT_EQ(0u, countOf(edit, "ERROR CODE")) << edit;
    const std::string copy = runIn(ws, {"c", kDefaultRomName, "castle", "2"});
    EXPECT_EQ(1u, countOf(copy, "success!")) << copy;
    const std::string dump = ws.dir.read("castle2.ono");
    ASSERT_EQ(363u, dump.size());
    EXPECT_EQ(600 % 256, static_cast<unsigned char>(dump[16]));
    EXPECT_EQ(600 / 256, static_cast<unsigned char>(dump[17]));
    EXPECT_TRUE(failing.met(Call::flock));
  }
}

// An edit of two values and an export over an old dump, with every call of a kind (and then of
// every kind at once) interrupted before it reaches the system: the same transcript and the
// same files as without.
TEST(LimitedFileSystems, InterruptedCallsChangeNothingTheUserSees) {
  const std::deque<std::string> kEdit = {"r", kDefaultRomName, "3", "y", "600", "y", "7", "n", "n"};
  const std::deque<std::string> kExport = {"c", kDefaultRomName, "castle", "3"};
  const auto session = [&](std::string& transcript) {
    Workspace ws;
    ws.writeFiles();
    ws.dir.write("castle3.ono", "old dump");
    transcript = runIn(ws, kEdit) + runIn(ws, kExport);
    return snapshotOf(ws.dir.path());
  };
  std::string soundTranscript;
  const auto soundFiles = session(soundTranscript);
  ASSERT_EQ(3u, countOf(soundTranscript, "success!")) << soundTranscript;
  const std::vector<Call> kMet = {Call::open,  Call::pread,  Call::pwrite,
                                  Call::fsync, Call::fchmod, Call::fchown,
                                  Call::flock, Call::rename, Call::mkostemp};
  std::vector<std::vector<Call>> rounds;
  for (const Call call : kMet) {
    rounds.push_back({call});
  }
  rounds.push_back(kMet);
  for (const std::vector<Call>& round : rounds) {
    SCOPED_TRACE(round.size() == 1 ? std::to_string(static_cast<int>(round[0])) : "every kind");
    for (const Call call : round) {
      platform::sys::interruptEach(call, true);
    }
    std::string transcript;
    const auto files = session(transcript);
    for (const Call call : round) {
      EXPECT_GT(platform::sys::interruptionsOf(call), 0) << static_cast<int>(call);
      platform::sys::interruptEach(call, false);
    }
    EXPECT_EQ(soundTranscript, transcript);
    EXPECT_EQ(soundFiles, files);
  }
}

}  // namespace
}  // namespace qv::test
