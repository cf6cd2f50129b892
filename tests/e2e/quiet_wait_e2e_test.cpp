// Waiting for a key is one blocking call: idle at a prompt, the run's main thread makes no
// system call until the key comes (strace follows that thread alone).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/pty_session.h"
#include "e2e/rom_dialogue.h"
#include "support/workspace.h"

namespace qv::test {
namespace {

constexpr const char* kStrace = "/usr/bin/strace";

std::vector<std::string> linesOf(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    lines.push_back(line);
  }
  return lines;
}

std::string callOf(const std::string& line) { return line.substr(0, line.find('(')); }

bool isWait(const std::string& call) {
  return call == "ppoll" || call == "poll" || call == "select" || call == "pselect6";
}

// Whether the traced program is in a wait now: strace writes a call as it begins, and its
// result once it returns, so the trace's last line is a wait without its result.
bool waitsNow(const std::filesystem::path& trace) {
  std::ifstream in(trace);
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string last = whole.substr(whole.rfind('\n', whole.size() - 1) + 1);
  return !whole.empty() && whole.back() != '\n' && isWait(callOf(last));
}

TEST(QuietWait, IdleAtAPromptTheRunMakesOneBlockingCall) {
  if (access(kStrace, X_OK) != 0) {
    GTEST_SKIP() << "no strace";
  }
  Workspace ws;
  ws.writeFiles();
  const std::filesystem::path trace = ws.dir.path() / "trace";
  PtySession s(ws.dir.path(), {kStrace, "-o", trace.string(), QVEDIT_BINARY});
  ASSERT_TRUE(s.waitForText(kModePrompt));
  ASSERT_TRUE(s.waitUntil([&] { return waitsNow(trace); }, "the wait for the key in the trace"));
  // Then idle, from the wait's start, for what would be several slices of a wait cut into
  // slices: the pause is what this test looks at, not an order it waits for.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  s.send("x");
  ASSERT_TRUE(s.waitUntil(
      [&] { return s.rowText(s.cursor().row) == std::string(kModePrompt) + "x"; }, "the typed x"));
  s.send("\x03");
  ASSERT_TRUE(s.waitForText("Hit any key to return to system"));
  s.send("k");
  // Only the end matters here, not its status: the leak checker of a sanitizer build cannot run
  // under strace and ends the run its own way.
  (void)s.waitForExit();

  // The calls from the write that drew the mode menu up to the read that took the x.
  const std::vector<std::string> lines = linesOf(trace);
  std::size_t keyRead = 0;
  while (keyRead < lines.size() && lines[keyRead].rfind("read(0, \"x\"", 0) != 0) {
    ++keyRead;
  }
  ASSERT_LT(keyRead, lines.size()) << "no read of the x in the trace";
  std::size_t promptWrite = keyRead;
  while (promptWrite > 0 && callOf(lines[promptWrite]) != "write") {
    --promptWrite;
  }
  ASSERT_GT(keyRead, promptWrite);
  int waits = 0;
  std::string between;
  for (std::size_t i = promptWrite + 1; i < keyRead; ++i) {
    const std::string call = callOf(lines[i]);
    between += lines[i] + "\n";
    waits += isWait(call) ? 1 : 0;
  }
  // The wait took the key: nothing ran between them.
  EXPECT_EQ(QVEDIT_WAIT_SYSTEM_CALL, callOf(lines[keyRead - 1]));
  EXPECT_EQ(1, waits) << between;
}

}  // namespace
}  // namespace qv::test
