// The benchmark's typing figure: qvedit in a pseudo-terminal read by the libvterm emulator
// (the end-to-end tests' harness), an answer typed key by key at the ROM file name prompt.
//
//   typing_figure QVEDIT WORKSPACE
//
// Prints one line "typing_bytes measured fewest": the bytes qvedit wrote for the keys of the
// typing script, against the fewest bytes that give the same screen after every key. Those
// are counted for each key from the screen before and after it: the cells from the first to
// the last that changed, written as their UTF-8 glyphs, and the cursor moves to the first of
// them and from behind the last to the cursor's new place, each the shortest of BS per column,
// CSI n D, CSI n C, and CR followed by CSI n C. The script: 16 characters, 4 Lefts, one
// character over another, Ins, 2 characters inserted, 2 Backspaces, Home, End, 5 characters.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "e2e/pty_session.h"

namespace {

using qv::test::PtySession;

std::string gQvedit;
std::string gWorkspace;

const std::string kRomPrompt = "quorvanestone rom filename? ";

// One key of the script and the line editor's answer and cursor after it.
struct ScriptKey {
  std::string bytes;
  std::string line;
  std::size_t cursor;
};

std::vector<ScriptKey> typingScript() {
  std::vector<ScriptKey> script;
  std::string line;
  std::size_t cursor = 0;
  bool inserting = false;
  const auto key = [&](const std::string& bytes) { script.push_back({bytes, line, cursor}); };
  const auto type = [&](char c) {
    if (!inserting && cursor < line.size()) {
      line[cursor++] = c;
    } else {
      line.insert(cursor++, 1, c);
    }
    key(std::string(1, c));
  };
  for (const char c : std::string("abcdefghijklmnop")) {
    type(c);
  }
  for (int i = 0; i < 4; ++i) {
    --cursor;
    key("\x1b[D");
  }
  type('X');
  inserting = true;
  key("\x1b[2~");
  type('Y');
  type('Z');
  for (int i = 0; i < 2; ++i) {
    line.erase(--cursor, 1);
    key("\x7f");
  }
  cursor = 0;
  key("\x1b[H");
  cursor = line.size();
  key("\x1b[F");
  for (const char c : std::string("qrstu")) {
    type(c);
  }
  return script;
}

std::size_t digits(int n) { return std::to_string(n).size(); }

// The fewest bytes that move the cursor along a row from one column to another.
std::size_t fewestMove(int from, int to) {
  if (from == to) {
    return 0;
  }
  const std::size_t fromStart = 1 + (to > 1 ? 2 + digits(to - 1) + 1 : 0);
  if (to > from) {
    return std::min(2 + digits(to - from) + 1, fromStart);
  }
  const std::size_t back = static_cast<std::size_t>(from - to);
  return std::min({back, 2 + digits(from - to) + 1, fromStart});
}

// The fewest bytes from one screen of the answer's row to the next (ASCII answers: one byte a
// cell), the row as text and the cursor's column.
std::size_t fewestBytes(const std::string& before, int cursorBefore, const std::string& after,
                        int cursorAfter) {
  const std::size_t width = std::max(before.size(), after.size());
  const auto cellOf = [](const std::string& row, std::size_t i) {
    return i < row.size() ? row[i] : ' ';
  };
  std::size_t first = width;
  std::size_t last = 0;
  for (std::size_t i = 0; i < width; ++i) {
    if (cellOf(before, i) != cellOf(after, i)) {
      first = std::min(first, i);
      last = i + 1;
    }
  }
  if (first == width) {
    return fewestMove(cursorBefore, cursorAfter);
  }
  const int firstColumn = static_cast<int>(first) + 1;
  const int behindLast = static_cast<int>(last) + 1;
  return fewestMove(cursorBefore, firstColumn) + (last - first) +
         fewestMove(behindLast, cursorAfter);
}

// Reads what the program writes until it has been quiet for a while.
void drain(PtySession& s) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(60);
  s.waitUntil([&] { return std::chrono::steady_clock::now() >= until; }, "quiet",
              std::chrono::seconds(2));
}

TEST(Figures, TypingBytes) {
  PtySession s(gWorkspace, {gQvedit});
  ASSERT_TRUE(s.waitForText("indv]? ", std::chrono::seconds(20)));
  s.sendLine("r");
  ASSERT_TRUE(s.waitForText(kRomPrompt, std::chrono::seconds(20)));
  drain(s);
  const int row = s.cursor().row;
  std::string shown = s.rowText(row);
  int cursor = s.cursor().column;
  std::size_t written = 0;
  std::size_t fewest = 0;
  for (const ScriptKey& key : typingScript()) {
    const std::size_t before = s.rawOutput().size();
    s.send(key.bytes);
    const std::string expected = kRomPrompt + key.line;
    const int expectedColumn = static_cast<int>(kRomPrompt.size() + key.cursor) + 1;
    ASSERT_TRUE(s.waitUntil(
        [&] { return s.rowText(row) == expected && s.cursor().column == expectedColumn; }, expected,
        std::chrono::seconds(20)));
    drain(s);
    written += s.rawOutput().size() - before;
    fewest += fewestBytes(shown, cursor, expected, expectedColumn);
    shown = expected;
    cursor = expectedColumn;
  }
  std::cout << "typing_bytes " << written << " " << fewest << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc != 3) {
    std::cerr << "usage: typing_figure QVEDIT WORKSPACE\n";
    return 2;
  }
  gQvedit = std::filesystem::absolute(argv[1]).string();
  gWorkspace = std::filesystem::absolute(argv[2]).string();
  return RUN_ALL_TESTS();
}
