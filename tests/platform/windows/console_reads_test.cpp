// The reads at a console and on a pipe wait in one blocking call, and a break ends a read that
// waits in a pipe (its handler cancels the ReadFile).
#include "platform/windows/console_reads.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <thread>

#include "platform/terminal.h"
#include "platform/windows/handles.h"

namespace qv::platform::windows {
namespace {

// An anonymous pipe, its reading end as a descriptor of readSome.
struct Pipe {
  Pipe() {
    HANDLE reading = nullptr;
    EXPECT_TRUE(CreatePipe(&reading, &writing, nullptr, 0));
    descriptor = descriptorFor(reading);
  }
  ~Pipe() {
    CloseHandle(writing);
    closeDescriptor(descriptor);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  HANDLE writing = nullptr;
  int descriptor = -1;
};

// Waits for the read on the other thread to be in its pipe: a handshake, not a time.
void untilAReadWaits() {
  while (!aReadWaitsInAPipe()) {
    std::this_thread::yield();
  }
}

TEST(WindowsConsoleReads, APipeIsReadInOneBlockingWait) {
  Pipe pipe;
  const long before = blockingWaitsSoFar();
  std::thread writer([&pipe] {
    untilAReadWaits();
    DWORD written = 0;
    WriteFile(pipe.writing, "r\n", 2, &written, nullptr);
  });
  const ReadResult result = readSome(pipe.descriptor, -1, kUnbreakableRead);
  writer.join();
  EXPECT_EQ("r\n", result.bytes);
  EXPECT_FALSE(result.ended);
  EXPECT_EQ(1, blockingWaitsSoFar() - before);
}

TEST(WindowsConsoleReads, ABreakCancelsAReadThatWaitsInAPipe) {
  Pipe pipe;
  const long before = blockingWaitsSoFar();
  openBreakWindow();
  std::thread breaker([] {
    untilAReadWaits();
    EXPECT_TRUE(takeControlEvent(CTRL_C_EVENT));
  });
  const ReadResult result = readSome(pipe.descriptor, -1, kBreakableRead);
  breaker.join();
  EXPECT_TRUE(result.interrupted);
  EXPECT_EQ("", result.bytes);
  EXPECT_EQ(1, blockingWaitsSoFar() - before);
  // The pipe is as it was: what comes next is read by the next read.
  DWORD written = 0;
  WriteFile(pipe.writing, "n\n", 2, &written, nullptr);
  EXPECT_EQ("n\n", readSome(pipe.descriptor, -1, kUnbreakableRead).bytes);
}

}  // namespace
}  // namespace qv::platform::windows
