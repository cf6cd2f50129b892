// Draws the README's picture: qvedit runs on a fresh demo workspace in a pseudo-terminal read
// by the libvterm emulator (the end-to-end tests' harness), opens level 1 and declines the
// four questions; every row it showed, the ones that scrolled away included, is written as
// an SVG of the emulator's cells in their colours.
//
//   qvedit_picture OUT.svg            writes the picture
//   qvedit_picture --check FILE.svg   exits 1 unless a new picture is the same as FILE.svg
//
// tools/picture builds it and writes doc/demo-level1.svg.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/pty_session.h"
#include "support/pseudo_terminal.h"
#include "support/temp_dir.h"

namespace {

using qv::test::kDefaultColour;
using qv::test::PtySession;
using qv::test::ScreenCell;

// The 16 colours of the PC's text mode.
const char* const kPalette[16] = {"#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa",
                                  "#aa5500", "#aaaaaa", "#555555", "#5555ff", "#55ff55", "#55ffff",
                                  "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};
constexpr int kCellWidth = 10;
constexpr int kCellHeight = 20;

const char* colourOf(int colour, int whenDefault) {
  return kPalette[colour >= 0 && colour < 16 ? colour : whenDefault];
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xc0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xe0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  }
}

// A cell's characters as SVG text: XML's own characters escaped.
std::string textOf(const ScreenCell& cell) {
  std::string out;
  for (const char32_t c : cell.chars.empty() ? std::u32string(U" ") : cell.chars) {
    if (c == U'&') {
      out += "&amp;";
    } else if (c == U'<') {
      out += "&lt;";
    } else if (c == U'>') {
      out += "&gt;";
    } else {
      appendUtf8(out, c);
    }
  }
  return out;
}

bool isBlank(const ScreenCell& cell) {
  return (cell.chars.empty() || cell.chars == U" ") &&
         (cell.background == kDefaultColour || cell.background == 0);
}

// The session's rows: those that scrolled off the top, then the screen's, without the empty
// rows at the bottom, nor the terminal's own empty rows that qvedit scrolled away at its start.
std::vector<std::vector<ScreenCell>> sessionRows(const PtySession& s) {
  std::vector<std::vector<ScreenCell>> rows;
  const auto untouched = [&s](int index) {
    for (int column = 1; column <= PtySession::kColumns; ++column) {
      const ScreenCell cell = s.scrollbackCell(index, column);
      if (!(cell.chars.empty() || cell.chars == U" ") || cell.background != kDefaultColour) {
        return false;
      }
    }
    return true;
  };
  int first = 1;
  while (first <= s.scrollbackSize() && untouched(first)) {
    ++first;
  }
  for (int index = first; index <= s.scrollbackSize(); ++index) {
    std::vector<ScreenCell>& row = rows.emplace_back();
    for (int column = 1; column <= PtySession::kColumns; ++column) {
      row.push_back(s.scrollbackCell(index, column));
    }
  }
  for (int r = 1; r <= PtySession::kRows; ++r) {
    std::vector<ScreenCell>& row = rows.emplace_back();
    for (int column = 1; column <= PtySession::kColumns; ++column) {
      row.push_back(s.cell(r, column));
    }
  }
  while (!rows.empty()) {
    bool empty = true;
    for (const ScreenCell& cell : rows.back()) {
      empty = empty && isBlank(cell);
    }
    if (!empty) {
      break;
    }
    rows.pop_back();
  }
  return rows;
}

// One rectangle for each run of a background colour other than black, one text element for
// each run of a foreground colour, stretched over exactly its cells.
std::string svgOf(const std::vector<std::vector<ScreenCell>>& rows) {
  std::ostringstream svg;
  const int width = PtySession::kColumns * kCellWidth;
  const int height = static_cast<int>(rows.size()) * kCellHeight;
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
      << "\" viewBox=\"0 0 " << width << ' ' << height << "\">\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"#000000\"/>\n"
      << "<g font-family=\"DejaVu Sans Mono, Menlo, Consolas, monospace\" font-size=\"16\" "
         "xml:space=\"preserve\">\n";
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::vector<ScreenCell>& row = rows[r];
    const int top = static_cast<int>(r) * kCellHeight;
    for (std::size_t start = 0; start < row.size();) {
      std::size_t end = start + 1;
      const char* background = colourOf(row[start].background, 0);
      while (end < row.size() && colourOf(row[end].background, 0) == background) {
        ++end;
      }
      if (background != kPalette[0]) {
        svg << "<rect x=\"" << start * kCellWidth << "\" y=\"" << top << "\" width=\""
            << (end - start) * kCellWidth << "\" height=\"" << kCellHeight << "\" fill=\""
            << background << "\"/>\n";
      }
      start = end;
    }
    for (std::size_t start = 0; start < row.size();) {
      std::size_t end = start + 1;
      const char* foreground = colourOf(row[start].foreground, 7);
      std::string text = textOf(row[start]);
      bool blank = row[start].chars.empty() || row[start].chars == U" ";
      while (end < row.size() && colourOf(row[end].foreground, 7) == foreground) {
        text += textOf(row[end]);
        blank = blank && (row[end].chars.empty() || row[end].chars == U" ");
        ++end;
      }
      if (!blank) {
        svg << "<text x=\"" << start * kCellWidth << "\" y=\"" << top + 15 << "\" fill=\""
            << foreground << "\" textLength=\"" << (end - start) * kCellWidth
            << "\" lengthAdjust=\"spacingAndGlyphs\">" << text << "</text>\n";
      }
      start = end;
    }
  }
  svg << "</g>\n</svg>\n";
  return svg.str();
}

// The session of the README: open level 1 of the ROM image, decline the four questions.
std::string pictureOfTheDemo() {
  qv::test::TempDir dir;
  const std::string generate =
      std::string("'") + QVEDIT_MAKE_DEMO + "' '" + dir.path().string() + "' >/dev/null";
  if (std::system(generate.c_str()) != 0) {
    std::cerr << "cannot write the demo workspace\n";
    std::exit(2);
  }
  PtySession s(dir.path());
  const char* const steps[][2] = {
      {"indv]? ", "r"},
      {"filename? ", ""},
      {"level number?? ", "1"},
      {"change time? ", "n"},
      {"change crystal requirement? ", "n"},
      {"change x start pos? ", "n"},
      {"change y start pos? ", "n"},
  };
  for (const auto& [prompt, answer] : steps) {
    if (!s.waitForText(prompt)) {
      std::exit(2);
    }
    s.sendLine(answer);
  }
  if (s.waitForExit() != 0) {
    std::cerr << "qvedit did not end with status 0\n";
    std::exit(2);
  }
  return svgOf(sessionRows(s));
}

// What CTest takes for a skipped test (SKIP_RETURN_CODE).
constexpr int kSkipped = 77;

}  // namespace

int main(int argc, char** argv) {
  const bool check = argc == 3 && std::string(argv[1]) == "--check";
  if (argc != 2 && !check) {
    std::cerr << "usage: qvedit_picture OUT.svg | qvedit_picture --check FILE.svg\n";
    return 2;
  }
  // The check is a test: without a pseudo-terminal it is skipped (status 77), under CI failed.
  if (const std::optional<std::string> why = qv::test::whyNoPseudoTerminal()) {
    std::cerr << *why << "\n";
    return check && !qv::test::underCi() ? kSkipped : 2;
  }
  const std::string picture = pictureOfTheDemo();
  if (check) {
    std::ifstream in(argv[2], std::ios::binary);
    std::ostringstream kept;
    kept << in.rdbuf();
    if (kept.str() != picture) {
      std::cerr << argv[2] << " is not what qvedit shows now: run tools/picture\n";
      return 1;
    }
    return 0;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << picture;
  return out.good() ? 0 : 2;
}
