// The console's own line mode, which nothing drives under Wine: what each read of a line
// gives the run.
#include "platform/windows/console_lines.h"

#include <gtest/gtest.h>

namespace qv::platform::windows {
namespace {

// Each case hands resultOfConsoleLine the outcome of a console read directly, so no console is
// needed: whether the read succeeded, the UTF-16 line and whether a break was asked for. The
// ReadResult that comes back is checked field by field. A break outranks both a typed line and a
// failed read, and Ctrl-Z ends the input only when it starts the line.
TEST(ConsoleLines, ALineIsItsUtf8CtrlZAloneEndsTheInputAndABreakIsTheBreak) {
  // The defaults describe an ordinary line, so {"", true} means the input ended and {"", false,
  // true} means a break.
  struct Expected {
    std::string bytes;
    bool ended = false;
    bool interrupted = false;
  };
  const struct {
    const char* what;
    bool read;
    std::wstring_view line;
    bool breakAsked;
    Expected expected;
  } kCases[] = {
      {"a line", true, L"castle\r\n", false, {"castle\r\n"}},
      {"PC characters",
       true,
       L"ch\u00e2teau \u2591\r\n",
       false,
       {"ch\xc3\xa2teau \xe2\x96\x91\r\n"}},
      {"Enter alone", true, L"\r\n", false, {"\r\n"}},
      {"Ctrl-Z Enter", true, L"\x1a\r\n", false, {"", true}},
      {"Ctrl-Z at the end of the input", true, L"\x1a", false, {"", true}},
      {"nothing read", true, L"", false, {"", true}},
      {"Ctrl-Z after text is part of the line", true, L"a\x1a\r\n", false, {"a\x1a\r\n"}},
      {"a failed read", false, L"", false, {"", true}},
      {"Ctrl-C during the read, with a line typed", true, L"castle\r\n", true, {"", false, true}},
      {"Ctrl-C during the read, with nothing", true, L"", true, {"", false, true}},
      {"Ctrl-C that failed the read", false, L"", true, {"", false, true}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const ReadResult got = resultOfConsoleLine(c.read, c.line, c.breakAsked);
    EXPECT_EQ(c.expected.bytes, got.bytes);
    EXPECT_EQ(c.expected.ended, got.ended);
    EXPECT_EQ(c.expected.interrupted, got.interrupted);
    // Holds in every case, even when a whole line was returned.
    EXPECT_FALSE(got.moreWaiting);
  }
}

}  // namespace
}  // namespace qv::platform::windows
