// Terminals that take no escape sequences (TERM unset, empty or dumb) and a keyboard whose
// output goes elsewhere: the plain transcript, the answers typed in the terminal's own line
// mode with its own echo, each shown once, and Ctrl-C still the break.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/pty_session.h"
#include "support/workspace.h"

namespace qv::test {
namespace {

constexpr const char* kModePrompt = "[r]om, [o]pen indv, or [c]reate indv]? ";
const std::string kRomPrompt = "quorvanestone rom filename? ";

std::string cursorRowText(const PtySession& s) { return s.rowText(s.cursor().row); }

TEST(LineModeE2e, ADumbTerminalGetsThePlainTranscriptAndItsOwnEcho) {
  const std::vector<std::string> kTerms[] = {
      {"/usr/bin/env", "TERM=dumb", QVEDIT_BINARY},
      {"/usr/bin/env", "TERM=", QVEDIT_BINARY},
      {"/usr/bin/env", "-u", "TERM", QVEDIT_BINARY},
  };
  for (const std::vector<std::string>& command : kTerms) {
    SCOPED_TRACE(command[1]);
    Workspace ws;
    ws.writeFiles();
    PtySession s(ws.dir.path(), command);
    ASSERT_TRUE(s.waitForText(kModePrompt));
    // The terminal's own line mode: it echoes, and nothing reaches qvedit before Enter.
    EXPECT_NE(0u, s.termiosNow().c_lflag & ICANON);
    EXPECT_NE(0u, s.termiosNow().c_lflag & ECHO);
    s.send("x\x7fr");
    ASSERT_TRUE(
        s.waitUntil([&] { return cursorRowText(s) == kModePrompt + std::string("r"); }, "echo"));
    s.send("\r");
    ASSERT_TRUE(s.waitForText(kRomPrompt));
    // The answer was shown once, by the terminal, and the next prompt is on the next row.
    const int promptRow = s.cursor().row;
    EXPECT_EQ(kModePrompt + std::string("r"), s.rowText(promptRow - 1));
    s.send("ab");
    ASSERT_TRUE(s.waitUntil([&] { return cursorRowText(s) == kRomPrompt + "ab"; }, "ab"));
    s.send("\x03");
    EXPECT_EQ(0, s.waitForExit());
    EXPECT_EQ(std::string::npos, s.rawOutput().find('\x1b'));
    EXPECT_EQ(std::string::npos, s.rawOutput().find("Hit any key"));
    EXPECT_NE(std::string::npos, s.rawOutput().find("*Break*"));
    EXPECT_EQ("", termiosDifferences(s.termiosBefore(), s.termiosNow()));
  }
}

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(LineModeE2e, WithTheOutputRedirectedTheTypingIsSeenAndTheTranscriptKeepsTheAnswers) {
  Workspace ws;
  ws.writeFiles();
  PtySession s(ws.dir.path(),
               {"/bin/sh", "-c", std::string("exec ") + QVEDIT_BINARY + " >out.txt"});
  const std::filesystem::path out = ws.dir.path() / "out.txt";
  const auto transcriptShows = [&](const std::string& text) {
    return s.waitUntil([&] { return fileText(out).find(text) != std::string::npos; }, text);
  };
  ASSERT_TRUE(transcriptShows(kModePrompt));
  // The terminal echoes what is typed while it is typed, and no raw mode is set.
  s.send("r");
  ASSERT_TRUE(s.waitUntil([&] { return s.rowText(1) == "r"; }, "the echo of r"));
  EXPECT_EQ("", termiosDifferences(s.termiosBefore(), s.termiosNow()));
  s.send("\r");
  ASSERT_TRUE(transcriptShows(kRomPrompt));
  s.send("ab");
  ASSERT_TRUE(s.waitUntil([&] { return s.rowText(2) == "ab"; }, "the echo of ab"));
  s.send("\x03");
  EXPECT_EQ(0, s.waitForExit());
  const std::string transcript = fileText(ws.dir.path() / "out.txt");
  EXPECT_NE(std::string::npos, transcript.find(kModePrompt + std::string("r\n")));
  // One line end after the break, and no wait for a key.
  const std::string breakRow = kRomPrompt + "*Break*\n";
  ASSERT_GE(transcript.size(), breakRow.size());
  EXPECT_EQ(breakRow, transcript.substr(transcript.size() - breakRow.size()));
  EXPECT_EQ(std::string::npos, s.rawOutput().find('\x1b'));
}

}  // namespace
}  // namespace qv::test
