// The keys a terminal sends, through the real program at its first prompt: sequences split,
// interleaved, modified or unknown give what the answer's row shows, and typed characters
// outside ASCII are taken as PC characters or refused with the bell.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "e2e/pty_session.h"
#include "e2e/rom_dialogue.h"
#include "support/workspace.h"

namespace qv::test {
namespace {

constexpr int kPromptRow = 11;

struct KeyCase {
  const char* what;
  // Written in turn, each after the one before has been taken: a pause of 150 ms between.
  std::vector<std::string> pieces;
  const char* shown;  // the answer's row behind the prompt (UTF-8)
  int bells;
};

TEST(KeyTableE2e, TheAnswerShowsWhatTheKeysMean) {
  const KeyCase kCases[] = {
      {"a second ESC starts a new sequence", {"ab\x1b[\x1b[DX"}, "aX", 0},
      {"an arrow split by a slow link", {"ab\x1b[", "DX"}, "aX", 0},
      {"a modified F1", {"ab\x1bO2P"}, "ab", 0},
      {"the keypad in application mode",
       {"\x1bOp\x1bOq\x1bOr\x1bOs\x1bOt\x1bOu\x1bOv\x1bOw\x1bOx\x1bOy\x1bOn\x1bOk\x1bOm\x1bOj"
        "\x1bOo\x1bOX"},
       "0123456789.+-*/=",
       0},
      {"F1 and F5 on the Linux console", {"a\x1b[[A\x1b[[Eb"}, "ab", 0},
      {"Alt+x and Alt+Backspace",
       {"ab\x1bx\x1b\x7f"
        "c"},
       "abc",
       0},
      {"Alt+Left, Alt+Home and Alt+Delete as urxvt sends them",
       {"abc\x1b\x1b[D\x1b\x1b[7~\x1b\x1b[3~d"},
       "abcd",
       0},
      {"urxvt's Alt+Left split after its second ESC and its [", {"abc\x1b\x1b[", "Dd"}, "abcd", 0},
      {"st's Delete and Insert", {"abc\x1b[D\x1b[D\x1b[P\x1b[4hX"}, "aXc", 0},
      {"readline's Ctrl-A, Ctrl-E, Ctrl-B, Ctrl-F and Ctrl-D",
       {"abcd\x01X\x05Y\x02\x02\x04\x06Z"},
       "XbcYZ",
       0},
      {"readline's Ctrl-W, Ctrl-K and Ctrl-U",
       {"one two three\x17X\x02\x02\x0b\x01\x06\x06\x06\x06\x15"},
       "two",
       0},
      {"Ctrl-Left, Shift-Left and Ctrl-Del", {"abc\x1b[1;5D\x1b[1;2D\x1b[3;5~d"}, "abcd", 0},
      {"Home with a modifier of none", {"abc\x1b[1;1HX"}, "Xbc", 0},
      {"a CP437 letter and box character",
       {"\xc3\xa9.nes \xe2\x96\x91\xe2\x94\x80"},
       "\xc3\xa9.nes \xe2\x96\x91\xe2\x94\x80",
       0},
      {"a character CP437 lacks",
       {"a\xe2\x82\xac"
        "b"},
       "ab",
       1},
      {"a control-range glyph",
       {"a\xe2\x98\xba"
        "b"},
       "ab",
       1},
      {"a 4-byte emoji",
       {"a\xf0\x9f\x98\x80"
        "b"},
       "ab",
       1},
      {"a lone Latin-1 byte",
       {"a\xe9"
        "b"},
       "a\xce\x98"
       "b",
       0},
      {"a UTF-8 character split across reads",
       {"a\xc3",
        "\xa9"
        "b"},
       "a\xc3\xa9"
       "b",
       0},
  };
  for (const KeyCase& c : kCases) {
    SCOPED_TRACE(c.what);
    Workspace ws;
    ws.writeFiles();
    PtySession s(ws.dir.path());
    ASSERT_TRUE(s.waitForText(kModePrompt));
    for (std::size_t i = 0; i < c.pieces.size(); ++i) {
      if (i > 0) {
        // Shorter than a UTF-8 character's wait would be wrong for the split character, so
        // the pieces of that case come without a pause.
        if (std::string(c.what).find("UTF-8") == std::string::npos) {
          std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
      }
      s.send(c.pieces[i]);
    }
    const std::string expected = std::string(kModePrompt) + c.shown;
    ASSERT_TRUE(s.waitUntil([&] { return s.rowText(kPromptRow) == expected; }, expected));
    EXPECT_EQ(c.bells, s.bellCount());
    // The answer taken is the one shown: Enter prints it in place.
    s.send("\r");
    ASSERT_TRUE(s.waitForText("Invalid answer"));
    EXPECT_EQ(expected, s.rowText(kPromptRow));
  }
}

}  // namespace
}  // namespace qv::test
