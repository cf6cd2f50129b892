// A ROM image name that does not exist ends the run with the name and the message, which
// moves to a row of its own when the name leaves too little room for it.
#include <gtest/gtest.h>

#include <string>

#include "support/pipe_run.h"
#include "support/workspace.h"

namespace qv::test {
namespace {

TEST(MissingLevelFileTranscript, MessageFollowsTheNameWhenItFitsAndTakesTheNextRowOtherwise) {
  const std::string message = " does not exist. Try a diffrent file name.\n";
  struct {
    std::size_t nameLength;
    std::string between;
  } kCases[] = {
      {38, ""},    // the 42 characters of the message fill the row up to column 80
      {39, "\n"},  // one column short: the message begins the next row
      {80, "\n"},  // the name fills its row: one line end, no empty row
      {81, ""},    // the name's last character is alone on its row
  };
  for (const auto& c : kCases) {
    Workspace ws;
    ws.writeFiles();
    const std::string name(c.nameLength, 'n');
    const PipeRunResult run = runPiped(ws.dir.path(), "r\n" + name + "\n3\n");
    const std::string shownName =
        c.nameLength > 80 ? name.substr(0, 80) + "\n" + name.substr(80) : name;
    const std::string expectedEnd = "level number?? 3\n" + shownName + c.between + message;
    ASSERT_GE(run.output.size(), expectedEnd.size()) << run.output;
    EXPECT_EQ(expectedEnd, run.output.substr(run.output.size() - expectedEnd.size()))
        << c.nameLength << " characters";
    EXPECT_EQ(1, run.exitStatus);
  }
}

}  // namespace
}  // namespace qv::test
