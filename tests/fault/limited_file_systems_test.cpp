// File systems that cannot do everything (FAT and exFAT through FUSE, network mounts): a new
// dump whose mode or owner cannot be set is still written and put in place, and a file system
// without locks is edited without them. The system calls fail through the platform's seam.
#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <string>

#include "files/file_channels.h"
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
  FileChannels files;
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

}  // namespace
}  // namespace qv::test
