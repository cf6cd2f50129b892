// Symbolic links among the files of a run. A dump is never written through one, wherever it
// points (nothing is written anywhere, and a dangling link creates nothing); a ROM image may
// be one, since ROM images are often kept elsewhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fault/directory_snapshot.h"
#include "support/pipe_run.h"
#include "support/temp_dir.h"
#include "support/workspace.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

TEST(Links, AnExportNeverWritesThroughALink) {
  const struct {
    const char* what;
    const char* target;  // relative to the workspace, or in the other directory when empty
  } kCases[] = {
      {"a file beside it", "work.nes"},
      {"the ROM image itself", kDefaultRomName},
      {"a file elsewhere", ""},
      {"nothing", "missing.nes"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Workspace ws;
    ws.writeFiles();
    TempDir elsewhere;
    elsewhere.write("kept.nes", ws.rom.bytes());
    ws.dir.write("work.nes", ws.rom.bytes());
    const fs::path target = c.target[0] == '\0' ? elsewhere.path() / "kept.nes" : c.target;
    fs::create_symlink(target, ws.dir.path() / "castle5.ono");
    const auto before = snapshotOf(ws.dir.path());
    const auto beforeElsewhere = snapshotOf(elsewhere.path());
    const PipeRunResult run = runPiped(ws.dir.path(), "c\nquorvane.nes\ncastle\n5\n");
    EXPECT_EQ(1, run.exitStatus);
    const std::string end = "level number?? 5\nUNEXPECTED ERROR\nERROR CODE 75 \n";
    ASSERT_GE(run.output.size(), end.size()) << run.output;
    EXPECT_EQ(end, run.output.substr(run.output.size() - end.size()));
    EXPECT_EQ(before, snapshotOf(ws.dir.path()));
    EXPECT_EQ(beforeElsewhere, snapshotOf(elsewhere.path()));
  }
}

TEST(Links, ARomImageKeptElsewhereIsEditedThroughItsLink) {
  Workspace ws;
  ws.writeFiles();
  TempDir elsewhere;
  elsewhere.write("game.nes", ws.rom.bytes());
  fs::create_symlink(elsewhere.path() / "game.nes", ws.dir.path() / "link.nes");
  const PipeRunResult run = runPiped(ws.dir.path(), "r\nlink.nes\n1\ny\n600\nn\nn\nn\n");
  EXPECT_EQ(0, run.exitStatus);
  EXPECT_NE(std::string::npos, run.output.find("time? 600\nsuccess!\n")) << run.output;
  ws.rom.setHeader(1, {0x58, 0x02});
  EXPECT_EQ(ws.rom.bytes(), elsewhere.read("game.nes"));
}

}  // namespace
}  // namespace qv::test
