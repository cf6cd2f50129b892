/*
 * Pins the byte-level text helpers at the edges of their ranges: character codes, case folding
 * limited to ASCII, and trimming that leaves tabs alone.
 */
#include "base/texts.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(Texts, CharOfCodeTakesOnlyBytes) {
  EXPECT_EQ(Text(1, '\0'), charOfCode(0).value);
  EXPECT_EQ(Text(1, '\xff'), charOfCode(255).value);
  EXPECT_EQ(Failure::illegalFunctionCall, charOfCode(256).failure);
  EXPECT_EQ(Failure::illegalFunctionCall, charOfCode(-1).failure);
}

TEST(Texts, CodeOfFirstChar) {
  // The byte 0xc8 counts as unsigned, so it gives 200 and not -56.
  EXPECT_EQ(200, codeOfFirstChar("\xc8z").value);
  EXPECT_EQ(Failure::illegalFunctionCall, codeOfFirstChar("").failure);
}

TEST(Texts, LowerCaseChangesOnlyAsciiLetters) {
  EXPECT_EQ("rom-\xc4@[`z", lowerCase("ROM-\xc4@[`Z"));
}

TEST(Texts, TrimsOnlyBlanks) {
  EXPECT_EQ("5 ", trimLeft("  5 "));
  EXPECT_EQ(" 5", trimRight(" 5  "));
  EXPECT_EQ("\t5", trimLeft("\t5"));
  EXPECT_EQ("", trimRight("   "));
}

}  // namespace
}  // namespace qv
