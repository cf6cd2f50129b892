// Names outside ASCII, piped: the transcript shows each answer as the PC characters it was
// taken as, and the file of the UTF-8 spelling of those characters is the one opened or
// created, for the ROM image, the dump to open and the dump to write.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "fault/directory_snapshot.h"
#include "support/pipe_run.h"
#include "support/workspace.h"

namespace qv::test {
namespace {

struct PipedName {
  const char* what;
  std::string piped;  // the bytes of the answer
  std::string shown;  // the answer as its row in the transcript shows it
  std::string file;   // the name the file system knows, for the same text
};

const PipedName kNames[] = {
    {"ASCII", "castle", "castle", "castle"},
    {"accented letter", "ch\u00E2teau", "ch\u00E2teau", "ch\u00E2teau"},
    {"box characters", "\u2554\u2550\u2557", "\u2554\u2550\u2557", "\u2554\u2550\u2557"},
    // Characters CP437 lacks are their bytes, each one a PC character.
    {"character CP437 lacks", "\u00C0", "\u251C\u00C7", "\u251C\u00C7"},
    {"lone Latin-1 byte", "\xE9t\xE9", "\u0398t\u0398", "\u0398t\u0398"},
    {"four-byte emoji", "\U0001F600", "\u2261\u0192\u00FF\u00C7", "\u2261\u0192\u00FF\u00C7"},
};

const std::string kDumpSignature = "ZUNK LEVEL DUMP!";
// The header of level 3 as the ROM image of the name holds it, told from the one in
// "quorvane.nes".
const std::string kNamedHeader =
    " time limit 300 \ncrystal req 7 \nstart x pos 4 \nstart y pos 9 \n";

std::string recordOf(const Workspace& ws, int level) {
  return ws.rom.bytes().substr(RomImage::offsetOf(level), kRecordSize);
}

// The entries the run added to the directory, by name.
std::map<std::string, std::string> added(const std::map<std::string, std::string>& before,
                                         const std::map<std::string, std::string>& after) {
  std::map<std::string, std::string> entries;
  for (const auto& [name, contents] : after) {
    if (before.count(name) == 0) {
      entries[name] = contents;
    }
  }
  return entries;
}

TEST(NonAsciiNamesTranscript, RomImageOfThatNameIsOpened) {
  for (const PipedName& name : kNames) {
    SCOPED_TRACE(name.what);
    Workspace ws;
    ws.writeFiles();
    ws.rom.setHeader(3, {0x2C, 0x01, 7, 4, 9});
    ws.dir.write(name.file + ".nes", ws.rom.bytes());
    const PipeRunResult run = runPiped(ws.dir.path(), "r\n" + name.piped + ".nes\n3\nn\nn\nn\nn\n");
    EXPECT_EQ(0, run.exitStatus) << run.output;
    const std::string row = "quorvanestone rom filename? " + name.shown + ".nes\n";
    EXPECT_NE(std::string::npos, run.output.find(row + "level number?? 3\n" + kNamedHeader))
        << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("ERROR")) << run.output;
  }
}

TEST(NonAsciiNamesTranscript, MissingNameIsRepeatedAsTyped) {
  Workspace ws;
  ws.writeFiles();
  const PipeRunResult run = runPiped(ws.dir.path(), "r\n\u00E9t\u00E9.nes\n3\n");
  const std::string end = "\u00E9t\u00E9.nes does not exist. Try a diffrent file name.\n";
  ASSERT_GE(run.output.size(), end.size()) << run.output;
  EXPECT_EQ(end, run.output.substr(run.output.size() - end.size()));
  EXPECT_EQ(1, run.exitStatus);
}

TEST(NonAsciiNamesTranscript, DumpOfThatNameIsOpened) {
  for (const PipedName& name : kNames) {
    SCOPED_TRACE(name.what);
    Workspace ws;
    ws.writeFiles();
    ws.rom.setHeader(3, {0x2C, 0x01, 7, 4, 9});
    ws.dir.write(name.file + ".ono", kDumpSignature + recordOf(ws, 3));
    const PipeRunResult run = runPiped(ws.dir.path(), "o\n" + name.piped + ".ono\nn\nn\nn\nn\n");
    EXPECT_EQ(0, run.exitStatus) << run.output;
    const std::string row = "indivdual level name? " + name.shown + ".ono\n";
    EXPECT_NE(std::string::npos, run.output.find(row + "sucess\n")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find(kNamedHeader)) << run.output;
  }
}

TEST(NonAsciiNamesTranscript, DumpIsCreatedUnderTheLevelNameAndNumber) {
  for (const PipedName& name : kNames) {
    SCOPED_TRACE(name.what);
    Workspace ws;
    ws.writeFiles();
    const auto before = snapshotOf(ws.dir.path());
    const PipeRunResult run = runPiped(ws.dir.path(), "c\nquorvane.nes\n" + name.piped + "\n3\n");
    EXPECT_EQ(0, run.exitStatus) << run.output;
    const std::string row = "6 letter level name? " + name.shown + "\n";
    EXPECT_NE(std::string::npos, run.output.find(row + "level number?? 3\nsuccess!\n"))
        << run.output;
    const std::map<std::string, std::string> created = added(before, snapshotOf(ws.dir.path()));
    ASSERT_EQ(1U, created.size());
    EXPECT_EQ(name.file + "3.ono", created.begin()->first);
    EXPECT_EQ(kDumpSignature, created.begin()->second.substr(0, kDumpSignature.size()));
  }
}

}  // namespace
}  // namespace qv::test
