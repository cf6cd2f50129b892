#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

// Applies a script of keys: letters and digits are typed, '<' '>' left and right, '^' Home,
// '$' End, '#' Backspace, '~' Del, '!' Ins, '@' Esc, '[' Ctrl-U, ']' Ctrl-K, '%' Ctrl-W.
// Returns the line with '|' at the cursor.
std::string afterKeys(const std::string& keys, std::size_t limit = 255) {
  LineEditor editor(limit);
  for (const char key : keys) {
    switch (key) {
      case '<':
        editor.left();
        break;
      case '>':
        editor.right();
        break;
      case '^':
        editor.home();
        break;
      case '$':
        editor.end();
        break;
      case '#':
        editor.backspace();
        break;
      case '~':
        editor.deleteUnderCursor();
        break;
      case '!':
        editor.toggleInsert();
        break;
      case '@':
        editor.clear();
        break;
      case '[':
        editor.clearToStart();
        break;
      case ']':
        editor.clearToEnd();
        break;
      case '%':
        editor.deleteWordBefore();
        break;
      default:
        (void)editor.type(static_cast<std::uint8_t>(key));
        break;
    }
  }
  std::string shown = editor.line();
  shown.insert(editor.cursor(), "|");
  return shown;
}

TEST(LineEditor, EditingKeys) {
  struct {
    const char* keys;
    const char* shown;
  } kCases[] = {
      {"abc", "abc|"},
      // overwrite mode at the start: typing over characters replaces them
      {"abc^x", "x|bc"},
      {"abc<<xyz", "axyz|"},
      // Ins switches to inserting, and back
      {"abc^!x", "x|abc"},
      {"abc^!x!y", "xy|bc"},
      // cursor keys stop at the ends
      {"ab<<<x", "x|b"},
      {"ab>>x", "abx|"},
      {"abc^$d", "abcd|"},
      // Backspace removes before the cursor, Del under it
      {"abc#", "ab|"},
      {"abc<#", "a|c"},
      {"abc^#", "|abc"},
      {"abc^~", "|bc"},
      {"abc~", "abc|"},
      {"abc<~", "ab|"},
      // Esc clears the whole line; the mode stays
      {"abc<@", "|"},
      {"!abc@x^y", "y|x"},
      // Ctrl-U and Ctrl-K clear before and from the cursor; the mode stays
      {"abcd<<[", "|cd"},
      {"abcd<<]", "ab|"},
      {"abcd^]", "|"},
      {"abcd[", "|"},
      {"!abcd<<[x", "x|cd"},
      // Ctrl-W: the word before the cursor with the blanks behind it, up to a blank
      {"ab cd%", "ab |"},
      {"ab cd  %", "ab |"},
      {"ab c,d<%", "ab |d"},
      {"ab cd^%", "|ab cd"},
      {"abc %%", "|"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.shown, afterKeys(c.keys)) << "keys: " << c.keys;
  }
}

TEST(LineEditor, NeverGrowsBeyondTheLimit) {
  LineEditor editor(255);
  for (int i = 0; i < 255; ++i) {
    ASSERT_TRUE(editor.type('a'));
  }
  EXPECT_FALSE(editor.type('a'));
  EXPECT_EQ(std::string(255, 'a'), editor.line());

  // Overwriting does not make the line longer: Home then b replaces the first character.
  editor.home();
  EXPECT_TRUE(editor.type('b'));
  EXPECT_EQ("b" + std::string(254, 'a'), editor.line());

  // Inserting would: the key is refused and nothing moves.
  editor.toggleInsert();
  EXPECT_FALSE(editor.type('c'));
  EXPECT_EQ("b" + std::string(254, 'a'), editor.line());
  EXPECT_EQ(1u, editor.cursor());
}

}  // namespace
}  // namespace qv
