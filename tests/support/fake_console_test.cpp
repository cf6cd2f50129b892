// The test console is the screen console: the tests built on it meet the rules a run meets,
// which a console of its own would not.
#include "support/fake_console.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qv::test {
namespace {

TEST(FakeConsole, AnswersWithTheTextSyntaxAndRefusesWhatTheConsoleRefuses) {
  FakeConsole console({"  \"a, b\"  ", "a, b", "c"});
  EXPECT_EQ("a, b", console.askText("name"));
  EXPECT_EQ("c", console.askText("name"));
  EXPECT_EQ("name?   \"a, b\"  \nname? a, b\n\nRedo from start\nname? c\n", console.transcript());

  EXPECT_EQ(Failure::illegalFunctionCall, console.playTone(32768, 1));
  EXPECT_EQ(Failure::illegalFunctionCall, console.playTone(500, 65536));
  EXPECT_EQ(Failure::illegalFunctionCall, console.playTone(500, std::nan("")));
  EXPECT_EQ(Failure::none, console.playTone(500, 2));
  ASSERT_EQ(1U, console.tones.size());
  EXPECT_EQ(500, console.tones[0].frequencyHz);

  // Out of answers it ends the run as the end of a redirected input does.
  EXPECT_EQ(255, exitStatusOf([&] { (void)console.askNumber("level number?"); }));
  EXPECT_NE(std::string::npos,
            console.transcript().find("Input past end of file at prompt \"level number?\"\n"));
}

}  // namespace
}  // namespace qv::test
