// Whole runs through the mode menu: a level exported with "c" and opened with "o".
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "dump/dump_run.h"
#include "fault/directory_snapshot.h"
#include "files/open_files.h"
#include "run/run_flow.h"
#include "support/count_of.h"
#include "support/fake_console.h"
#include "support/run_end_throws.h"
#include "support/temp_dir.h"
#include "support/workspace.h"

namespace qv {
namespace {

using test::countOf;
using test::exitStatusOf;
using test::FakeConsole;
using test::newDumpOf;
using test::RomImage;
using test::WorkingDirectory;
using test::Workspace;

// The console is kept beside the status so that a test can read the transcript and the drawn items
// after the run is over.
struct WholeRun {
  FakeConsole console;
  int exitStatus = -1;
};

WholeRun runWith(std::deque<std::string> answers) {
  WholeRun run{FakeConsole(std::move(answers))};
  OpenFiles files;
  run.exitStatus = exitStatusOf([&] { runQvedit(run.console, files); }).value();
  return run;
}

// What the editor drew after its last question: the map's cells and line ends, in colour.
std::vector<FakeConsole::Item> mapItems(const FakeConsole& console) {
  // Without the question the search stops at the end of the items, and the result is empty rather
  // than an error. The callers therefore demand more than two items before they trust a
  // comparison.
  std::size_t at = 0;
  while (at < console.items.size() && console.items[at].text != "change y start pos? ") {
    ++at;
  }
  std::vector<FakeConsole::Item> items;
  // Three items are skipped: the question, the answer and the line end.
  for (at += 3; at < console.items.size(); ++at) {  // behind the answer and its line end
    items.push_back(console.items[at]);
  }
  return items;
}

// Cuts out the header as shown before the first edit question, so later edits do not affect it. If
// either mark is missing the result is empty.
std::string headerLines(const std::string& transcript) {
  const std::size_t from = transcript.find(" time limit");
  const std::size_t to = transcript.find("change time? ");
  return from == std::string::npos || to == std::string::npos ? ""
                                                              : transcript.substr(from, to - from);
}

class LevelDumpRun : public ::testing::Test {
 protected:
  // The workspace's files must be on disk before a run starts, since the program looks for them in
  // the working directory.
  LevelDumpRun() { ws_.writeFiles(); }

  Workspace ws_;
  WorkingDirectory cwd_{ws_.dir.path()};
};

TEST_F(LevelDumpRun, AnExportedLevelOpensWithTheHeaderAndMapOfTheRomImage) {
  const WholeRun exported = runWith({"c", "quorvane.nes", "castle", "5"});
  EXPECT_EQ(0, exported.exitStatus);
  EXPECT_EQ("success!\n",
            exported.console.transcript().substr(exported.console.transcript().size() - 9));
  EXPECT_EQ(newDumpOf(ws_.rom.bytes(), RomImage::offsetOf(5)), ws_.dir.read("castle5.ono"));

  // The same level is shown once from the ROM image and once from its dump. The four "n" decline
  // the edits of time, crystals, x start and y start, so neither run changes a file.
  const WholeRun fromRom = runWith({"r", "quorvane.nes", "5", "n", "n", "n", "n"});
  const WholeRun fromDump = runWith({"o", "castle5.ono", "n", "n", "n", "n"});
  EXPECT_EQ(0, fromDump.exitStatus);
  const std::string transcript = fromDump.console.transcript();
  // The banner appears twice but the mode menu once: after the opening, the same run goes on into
  // the editor without asking for the mode again.
  EXPECT_EQ(2u, countOf(transcript, "Quorvanestone Editor v0.04.01"));
  EXPECT_EQ(1u, countOf(transcript, "file mode?"));
  EXPECT_EQ(0u, countOf(transcript, "ERROR"));
  // Two missing headers would compare equal, so the header must be there first.
  EXPECT_NE("", headerLines(transcript));
  EXPECT_EQ(headerLines(fromRom.console.transcript()), headerLines(transcript));

  // The dump holds the whole record: its map is drawn as the ROM image's, from the cell of
  // record offset 15 ahead of the map on.
  const std::vector<FakeConsole::Item> romMap = mapItems(fromRom.console);
  const std::vector<FakeConsole::Item> dumpMap = mapItems(fromDump.console);
  // The loop below indexes both lists with one counter, so a difference in size has to stop the
  // test here.
  ASSERT_EQ(romMap.size(), dumpMap.size());
  ASSERT_GT(romMap.size(), 2u);
  // A zero byte would be drawn as two blanks, so the first cell must be something else for its
  // comparison to show that record offset 15 was really copied.
  EXPECT_NE("  ", romMap[0].text);
  for (std::size_t k = 0; k < romMap.size(); ++k) {
    EXPECT_EQ(romMap[k].text, dumpMap[k].text) << "item " << k;
    EXPECT_EQ(romMap[k].foreground, dumpMap[k].foreground) << "item " << k;
    EXPECT_EQ(romMap[k].background, dumpMap[k].background) << "item " << k;
  }
}

// Dumps written before held zeros for record offsets 5 to 15: they open as they always did,
// the cell ahead of the map drawn as the empty slot 0.
// On every system, whether its file system heeds case or not (Windows' does not): the dump is
// never the ROM image under another spelling, and no data file is ever a level file.
TEST_F(LevelDumpRun, NeitherTheRomImageNorADataFileIsWrittenUnderAnyName) {
  ws_.dir.write("x1.ono", ws_.rom.bytes());
  const auto before = test::snapshotOf(ws_.dir.path());
  const std::deque<std::string> kRuns[] = {
      {"c", "x1.ono", "X", "1"},
      {"c", "x1.ono", "x", "1"},
      {"r", "levels.dat", "1", "y", "600", "n", "n", "n"},
      {"r", "qvobj2.dat", "1", "y", "600", "n", "n", "n"},
      {"o", "levels.dat", "y", "600", "n", "n", "n"},
  };
  for (const auto& answers : kRuns) {
    SCOPED_TRACE(answers[1]);
    const WholeRun run = runWith(answers);
    const std::string transcript = run.console.transcript();
    EXPECT_EQ(0u, countOf(transcript, "success!")) << transcript;
    EXPECT_EQ(before, test::snapshotOf(ws_.dir.path())) << transcript;
  }
}

// Dumps written before held zeros for record offsets 5 to 15: they open as they always did,
// the cell ahead of the map drawn as the empty slot 0.
TEST_F(LevelDumpRun, ADumpWithoutRecordOffsetsFiveToFifteenOpensAsBefore) {
  std::string dump = newDumpOf(ws_.rom.bytes(), RomImage::offsetOf(5));
  // Record offsets 5 to 15 are 11 bytes and lie behind the 16-byte signature, at dump offsets 21
  // to 31. The five header bytes before them stay, which is why the header lines still match.
  dump.replace(kDumpSignature.size() + 5, 11, std::string(11, '\0'));
  ws_.dir.write("old5.ono", dump);
  const WholeRun fromRom = runWith({"r", "quorvane.nes", "5", "n", "n", "n", "n"});
  const WholeRun fromDump = runWith({"o", "old5.ono", "n", "n", "n", "n"});
  EXPECT_EQ(0, fromDump.exitStatus);
  EXPECT_EQ(0u, countOf(fromDump.console.transcript(), "ERROR"));
  EXPECT_EQ(headerLines(fromRom.console.transcript()), headerLines(fromDump.console.transcript()));
  const std::vector<FakeConsole::Item> romMap = mapItems(fromRom.console);
  const std::vector<FakeConsole::Item> dumpMap = mapItems(fromDump.console);
  ASSERT_EQ(romMap.size(), dumpMap.size());
  ASSERT_GT(romMap.size(), 2u);
  EXPECT_EQ("  ", dumpMap[0].text);
  // Item 0 is the zeroed cell checked above; from item 1 on the map must equal that of the ROM
  // image.
  for (std::size_t k = 1; k < romMap.size(); ++k) {
    EXPECT_EQ(romMap[k].text, dumpMap[k].text) << "item " << k;
  }
}

TEST_F(LevelDumpRun, ASignatureOnlyDumpShowsZerosAndAnEditLengthensIt) {
  const std::string signature(kDumpSignature);
  ws_.dir.write("level.ono", signature);
  // The "y" and "300" change the time limit, and the three "n" leave the other values alone.
  const WholeRun run = runWith({"o", "level.ono", "y", "300", "n", "n", "n"});
  EXPECT_EQ(0, run.exitStatus);
  const std::string transcript = run.console.transcript();
  // The record lies wholly past the end of the file, and its missing bytes read as zeros without
  // an error.
  EXPECT_EQ(" time limit 0 \ncrystal req 0 \nstart x pos 0 \nstart y pos 0 \n",
            headerLines(transcript));
  EXPECT_EQ(0u, countOf(transcript, "ERROR"));
  EXPECT_EQ(1u, countOf(transcript, "success!"));
  // 300 is 0x012C, stored low byte first as 2C 01. The file grows from 16 to 18 bytes, just far
  // enough for the value written.
  EXPECT_EQ(signature + "\x2c\x01", ws_.dir.read("level.ono"));
  // The edit goes to the opened dump; the ROM image in the same directory must not change.
  EXPECT_EQ(ws_.rom.bytes(), ws_.dir.read("quorvane.nes"));
}

}  // namespace
}  // namespace qv
