// The session the README shows: level 1 of the demo workspace, drawn with piped answers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/pipe_run.h"
#include "support/temp_dir.h"

namespace qv::test {
namespace {

std::string repeated(const std::string& piece, int times) {
  std::string out;
  for (int k = 0; k < times; ++k) {
    out += piece;
  }
  return out;
}

TEST(DemoSession, DrawsLevelOneFromPipedAnswers) {
  TempDir dir;
  const std::string generate =
      std::string("'") + QVEDIT_MAKE_DEMO + "' '" + dir.path().string() + "'";
  ASSERT_EQ(0, std::system(generate.c_str()));

  const PipeRunResult run = runPiped(dir.path(), "r\n\n1\nn\nn\nn\nn\n");
  EXPECT_EQ(0, run.exitStatus) << run.output;
  EXPECT_EQ("", run.errors);
  const std::string& out = run.output;
  EXPECT_NE(std::string::npos, out.find("Quorvanestone Editor v0.04.01"));
  EXPECT_NE(std::string::npos, out.find("\n time limit 300 \ncrystal req 5 \n"
                                        "start x pos 2 \nstart y pos 2 \n"));
  EXPECT_EQ(std::string::npos, out.find("ERROR"));
  EXPECT_EQ(std::string::npos, out.find('\x1b')) << "escape sequences in a transcript";
  // The map ends the transcript: the crystal drawn alone, then the 11 rows, walls all round.
  const std::string wallRow = repeated("\u2588", 60) + "\n";
  const std::string map = "\u2666 \n" + wallRow;
  ASSERT_NE(std::string::npos, out.find(map));
  EXPECT_EQ(out.size() - wallRow.size(), out.rfind(wallRow));
  EXPECT_NE(std::string::npos, out.find("\u2588\u2588,,\u263a ,,"));  // the player on grass
}

}  // namespace
}  // namespace qv::test
