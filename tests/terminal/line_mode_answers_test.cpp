/*
 * Runs whole lines through withoutEscapeSequences and compares what is left: sequences are cut
 * out, the other bytes keep their order, and a sequence cut short by the line's end goes too.
 */
#include "terminal/line_mode_answers.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Left is dropped, not obeyed, so the X lands after "hello". In ESC ESC [ D the second ESC is the
// one byte the first takes, so "[D" stays as text.
TEST(LineModeAnswers, EscapeSequencesAreDroppedByEcma48sRules) {
  struct {
    const char* what;
    Text line;
    Text kept;
  } kCases[] = {
      {"Left among the characters", "hello\x1b[DX", "helloX"},
      {"SS3 Up", "a\x1bOAb", "ab"},
      {"a function key's parameters", "a\x1b[15~b", "ab"},
      {"parameters and an intermediate", "a\x1b[1;5 qb", "ab"},
      {"a modified arrow", "a\x1b[1;2Cb", "ab"},
      {"Alt with a key: ESC and one byte", "a\x1bxb", "ab"},
      {"ESC ESC: ESC and one byte", "a\x1b\x1b[Db", "a[Db"},
      {"a byte that is neither ends the sequence and stays", "a\x1b[1\x82z", "a\x82z"},
      {"an ESC at the end", "abc\x1b", "abc"},
      {"ESC [ at the end", "abc\x1b[", "abc"},
      {"ESC O at the end", "abc\x1bO", "abc"},
      {"two sequences", "\x1b[A\x1b[Bq", "q"},
      {"no sequence", "quorvane.nes", "quorvane.nes"},
      {"a tab stays", "a\tb", "a\tb"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.kept, withoutEscapeSequences(c.line)) << c.what;
  }
}

}  // namespace
}  // namespace qv
