// Terminals that take no escape sequences (TERM unset, empty or dumb) or are narrower than the
// screen's 80 columns, and a keyboard whose output goes elsewhere: the plain transcript, the
// answers typed in the terminal's own line mode with its own echo, each shown once, and Ctrl-C
// still the break.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/pty_session.h"
#include "e2e/rom_dialogue.h"
#include "support/workspace.h"

namespace qv::test {
namespace {

std::string cursorRowText(const PtySession& s) { return s.rowText(s.cursor().row); }

TEST(LineModeE2e, ADumbOrNarrowTerminalGetsThePlainTranscriptAndItsOwnEcho) {
  struct {
    const char* what;
    std::vector<std::string> command;
    PtySize size;
  } kTerms[] = {
      {"TERM=dumb", {"/usr/bin/env", "TERM=dumb", QVEDIT_BINARY}, {}},
      {"TERM empty", {"/usr/bin/env", "TERM=", QVEDIT_BINARY}, {}},
      {"TERM unset", {"/usr/bin/env", "-u", "TERM", QVEDIT_BINARY}, {}},
      // Narrower than the screen: a row would wrap at the terminal's width.
      {"79 x 25", {QVEDIT_BINARY}, {25, 79}},
      {"60 x 20", {QVEDIT_BINARY}, {20, 60}},
  };
  for (const auto& term : kTerms) {
    SCOPED_TRACE(term.what);
    Workspace ws;
    ws.writeFiles();
    PtySession s(ws.dir.path(), term.command, term.size);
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
    EXPECT_EQ(130, s.waitForExit());
    EXPECT_EQ(std::string::npos, s.rawOutput().find('\x1b'));
    EXPECT_EQ(std::string::npos, s.rawOutput().find("Hit any key"));
    EXPECT_NE(std::string::npos, s.rawOutput().find("*Break*"));
    EXPECT_EQ("", termiosDifferences(s.termiosBefore(), s.termiosNow()));
  }
}

// A terminal of 80 columns or more, or one that tells no size, has the screen drawn and keys
// read raw, also once it is made narrower during the run: the plain dialogue is chosen at the
// start only.
TEST(LineModeE2e, AWideOrUnsizedTerminalIsDrawnAndStaysDrawnAfterAResize) {
  struct {
    const char* what;
    PtySize size;
  } kSizes[] = {
      {"80 x 25", {25, 80}},
      {"132 x 43", {43, 132}},
      {"no size", {0, 0}},
  };
  for (const auto& size : kSizes) {
    SCOPED_TRACE(size.what);
    Workspace ws;
    ws.writeFiles();
    PtySession s(ws.dir.path(), {QVEDIT_BINARY}, size.size);
    ASSERT_TRUE(s.waitForText(kModePrompt));
    EXPECT_EQ(0u, s.termiosNow().c_lflag & (ICANON | ECHO)) << "raw mode";
    s.send("ab");
    ASSERT_TRUE(
        s.waitUntil([&] { return cursorRowText(s) == kModePrompt + std::string("ab"); }, "ab"));
    s.resize({20, 60});
    s.send("\x1b[DX");
    ASSERT_TRUE(
        s.waitUntil([&] { return cursorRowText(s) == kModePrompt + std::string("aX"); }, "aX"));
    EXPECT_EQ(0u, s.termiosNow().c_lflag & (ICANON | ECHO)) << "raw mode still";
    s.send("\x03");
    ASSERT_TRUE(s.waitForText("Hit any key to return to system"));
    s.send("k");
    EXPECT_EQ(130, s.waitForExit());
    expectTerminalGivenBack(s);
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
  EXPECT_EQ(130, s.waitForExit());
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
