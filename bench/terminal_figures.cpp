// The benchmark's figures that need a terminal: qvedit runs in a pseudo-terminal read by the
// libvterm emulator (the end-to-end tests' harness), once plain and once under strace.
//
//   terminal_figures QVEDIT WORKSPACE
//
// Prints two lines of "name measured target":
//   map_bytes     bytes written after the last answer's Enter (the map and the end of the run)
//                 against the fewest bytes that give the same screen: CR LF ending the answer's
//                 row, each map row's glyphs in UTF-8 up to its last cell that is not a blank
//                 in black, an SGR of only the attributes that change and show (a blank shows
//                 only its background; the first cell's set in full), CR LF after each row,
//                 and one SGR 0 to give the terminal its colours back;
//   prompt_writes the most write calls made between the Enter of one answer and the program's
//                 next wait for a key, over the session's answers.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/pty_session.h"

namespace {

using qv::test::PtySession;
using qv::test::ScreenCell;

std::string gQvedit;
std::string gWorkspace;

// The session: open level 1 of the ROM image, decline the four questions, draw the map.
const char* const kSteps[][2] = {
    {"indv]? ", "r"},
    {"filename? ", ""},
    {"level number?? ", "1"},
    {"change time? ", "n"},
    {"change crystal requirement? ", "n"},
    {"change x start pos? ", "n"},
};
constexpr const char* kLastPrompt = "change y start pos? ";

// Reads what the program writes until it has been quiet for a while.
void drain(PtySession& s) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
  s.waitUntil([&] { return std::chrono::steady_clock::now() >= until; }, "quiet",
              std::chrono::seconds(2));
}

std::size_t utf8Length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

std::size_t digits(int sgr) { return sgr >= 10 ? 2 : 1; }

// The SGR codes of a cell's colours (as the renderer maps PC colours by colour).
int foregroundCode(int pc) {
  static const int kByColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return (pc >= 8 ? 90 : 30) + kByColour[pc % 8];
}
int backgroundCode(int pc) {
  static const int kByColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return 40 + kByColour[pc % 8];
}

bool isBlank(const ScreenCell& cell) { return cell.chars == U" "; }

// The fewest bytes that draw these rows, one after the other from column 1, on rows that are
// already blank in black (the screen was cleared in black, and rows scroll in that way): a
// row's trailing blanks in black need no byte, and a blank needs only its background.
std::size_t fewestBytes(const std::vector<std::vector<ScreenCell>>& rows) {
  std::size_t bytes = 0;
  bool first = true;
  ScreenCell pen;
  for (std::vector<ScreenCell> row : rows) {
    while (!row.empty() && isBlank(row.back()) && row.back().background <= 0) {
      row.pop_back();
    }
    for (const ScreenCell& cell : row) {
      std::vector<std::size_t> parameters;
      const bool showsForeground = !isBlank(cell);
      if (showsForeground && (first || cell.foreground != pen.foreground)) {
        parameters.push_back(cell.foreground < 0 ? 2 : digits(foregroundCode(cell.foreground)));
        pen.foreground = cell.foreground;
      }
      if (first || cell.background != pen.background) {
        parameters.push_back(cell.background < 0 ? 2 : digits(backgroundCode(cell.background)));
        pen.background = cell.background;
      }
      if (showsForeground && cell.blink != pen.blink) {
        parameters.push_back(cell.blink ? 1 : 2);
        pen.blink = cell.blink;
      }
      if (!parameters.empty()) {
        bytes += 3 + parameters.size() - 1;  // ESC [ ... m and the semicolons
        for (const std::size_t length : parameters) {
          bytes += length;
        }
      }
      first = false;
      for (const char32_t c : cell.chars) {
        bytes += utf8Length(c);
      }
    }
    bytes += 2;  // CR LF
  }
  return bytes;
}

bool isPlain(const ScreenCell& cell) {
  return cell.chars == U" " && cell.foreground < 0 && cell.background < 0;
}

// Every row the run left, those that scrolled away first, as cells up to the last one drawn.
std::vector<std::vector<ScreenCell>> allRows(const PtySession& s, std::vector<std::string>& texts) {
  std::vector<std::vector<ScreenCell>> rows;
  auto add = [&](auto cellAt, const std::string& text) {
    std::vector<ScreenCell> row;
    for (int column = 1; column <= PtySession::kColumns; ++column) {
      row.push_back(cellAt(column));
    }
    while (!row.empty() && isPlain(row.back())) {
      row.pop_back();
    }
    rows.push_back(row);
    texts.push_back(text);
  };
  for (int i = 1; i <= s.scrollbackSize(); ++i) {
    add([&](int column) { return s.scrollbackCell(i, column); }, s.scrollbackRow(i));
  }
  for (int row = 1; row <= PtySession::kRows; ++row) {
    add([&](int column) { return s.cell(row, column); }, s.rowText(row));
  }
  return rows;
}

TEST(Figures, MapBytes) {
  PtySession s(gWorkspace, {gQvedit});
  for (const auto& step : kSteps) {
    ASSERT_TRUE(s.waitForText(step[0]));
    s.sendLine(step[1]);
  }
  ASSERT_TRUE(s.waitForText(kLastPrompt));
  s.send("n");
  ASSERT_TRUE(s.waitForText(std::string(kLastPrompt) + "n"));
  drain(s);
  const std::size_t before = s.rawOutput().size();
  s.send("\r");
  ASSERT_EQ(0, s.waitForExit());
  const std::size_t written = s.rawOutput().size() - before;

  std::vector<std::string> texts;
  std::vector<std::vector<ScreenCell>> rows = allRows(s, texts);
  std::size_t answerRow = texts.size();
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (texts[i].find(std::string(kLastPrompt) + "n") != std::string::npos) {
      answerRow = i;
    }
  }
  ASSERT_LT(answerRow, texts.size());
  std::vector<std::vector<ScreenCell>> mapRows(rows.begin() + static_cast<long>(answerRow) + 1,
                                               rows.end());
  while (!mapRows.empty() && mapRows.back().empty()) {
    mapRows.pop_back();
  }
  const std::size_t fewest = 2 + fewestBytes(mapRows) + 4;
  if (std::getenv("QVEDIT_BENCH_DEBUG") != nullptr) {
    std::cerr << "map rows " << mapRows.size() << "\n";
    for (const auto& row : mapRows) {
      std::cerr << row.size() << " cells, fewest " << fewestBytes({row}) << "\n";
    }
    std::cerr << s.rawOutput().substr(before) << "\n";
  }
  std::cout << "map_bytes " << written << " " << fewest << "\n";
}

TEST(Figures, PromptWrites) {
  const std::string log =
      (std::filesystem::temp_directory_path() / ("qvedit-bench-strace-" + std::to_string(getpid())))
          .string();
  {
    PtySession s(gWorkspace, {"/usr/bin/strace", "-f", "-qq", "-o", log, "-e",
                              "trace=read,write,poll,ppoll,pselect6,select", "--", gQvedit});
    for (const auto& step : kSteps) {
      ASSERT_TRUE(s.waitForText(step[0], std::chrono::seconds(20)));
      s.sendLine(step[1]);
    }
    ASSERT_TRUE(s.waitForText(kLastPrompt, std::chrono::seconds(20)));
    s.sendLine("n");
    ASSERT_EQ(0, s.waitForExit(std::chrono::seconds(20)));
  }
  // After each read of the keyboard that holds an Enter, the writes until the program next
  // reads or waits for the keyboard (standard input, descriptor 0).
  std::ifstream in(log);
  const std::regex readOfKeys(R"re(read\(0, "([^"]*)")re");
  const std::regex waitForKeys(
      R"re((read\(0,|poll\(\[\{fd=0,|ppoll\(\[\{fd=0,|select\(1,|pselect6\(1,))re");
  const std::regex write(R"re(write\((1|2), )re");
  std::string line;
  bool counting = false;
  int writes = 0;
  int most = 0;
  int answers = 0;
  std::string perAnswer;
  while (std::getline(in, line)) {
    std::smatch match;
    if (std::regex_search(line, match, readOfKeys)) {
      if (counting) {
        most = std::max(most, writes);
        perAnswer += " " + std::to_string(writes);
      }
      counting = match[1].str().find("\\r") != std::string::npos;
      answers += counting ? 1 : 0;
      writes = 0;
    } else if (counting && std::regex_search(line, waitForKeys)) {
      most = std::max(most, writes);
      perAnswer += " " + std::to_string(writes);
      counting = false;
    } else if (counting && std::regex_search(line, write)) {
      ++writes;
    }
  }
  if (std::getenv("QVEDIT_BENCH_DEBUG") != nullptr) {
    std::cerr << "writes after each answer:" << perAnswer << "; log " << log << "\n";
  } else {
    std::filesystem::remove(log);
  }
  // The last answer's writes run to the end of the run: the map, not a prompt.
  ASSERT_GE(answers, 7);
  std::cout << "prompt_writes " << most << " 1\n";
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc != 3) {
    std::cerr << "usage: terminal_figures QVEDIT WORKSPACE\n";
    return 2;
  }
  gQvedit = std::filesystem::absolute(argv[1]).string();
  gWorkspace = std::filesystem::absolute(argv[2]).string();
  return RUN_ALL_TESTS();
}
