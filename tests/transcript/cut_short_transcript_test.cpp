// A level file cut short by another program while qvedit waits at a prompt: the change that
// follows finds no record where it was, and is refused rather than growing the file back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/piped_session.h"
#include "support/workspace.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// The ROM image truncated (`truncate -s 0`, or inside the time limit's two bytes) at "change
// time?".
TEST(CutShortTranscript, AChangeOfARomImageCutShortAtThePromptIsRefused) {
  for (const std::uintmax_t size : {std::uintmax_t{0}, std::uintmax_t{RomImage::offsetOf(1) + 1}}) {
    SCOPED_TRACE(size);
    Workspace ws;
    ws.writeFiles();
    PipedSession session(ws.dir.path());
    session.send("r\n\n1\n");
    ASSERT_TRUE(session.waitForEnding("change time? "));
    fs::resize_file(ws.dir.path() / kDefaultRomName, size);
    session.send("y\n600\nn\nn\nn\n");
    EXPECT_EQ(1, session.finish());
    EXPECT_NE(std::string::npos,
              session.output().find("time? 600\nUNEXPECTED ERROR\nERROR CODE 63 \n"))
        << session.output();
    EXPECT_EQ(std::string::npos, session.output().find("success!")) << session.output();
    EXPECT_EQ(size, fs::file_size(ws.dir.path() / kDefaultRomName));
    EXPECT_TRUE(session.errorOutput().starts_with(
        "qvedit: quorvane.nes: error code 63: Bad record number\n"))
        << session.errorOutput();
  }
}

// A dump cut short the same way no longer starts with its signature: its change is refused
// too, where a dump of the signature alone would grow.
TEST(CutShortTranscript, AChangeOfADumpThatLostItsSignatureIsRefused) {
  for (const std::uintmax_t size : {std::uintmax_t{0}, std::uintmax_t{10}}) {
    SCOPED_TRACE(size);
    Workspace ws;
    ws.writeFiles();
    const std::string record = ws.rom.bytes().substr(RomImage::offsetOf(2), 347);
    ws.dir.write("level2.ono", "ZUNK LEVEL DUMP!" + record);
    PipedSession session(ws.dir.path());
    session.send("o\nlevel2.ono\n");
    ASSERT_TRUE(session.waitForEnding("change time? "));
    fs::resize_file(ws.dir.path() / "level2.ono", size);
    session.send("y\n600\nn\nn\nn\n");
    EXPECT_EQ(1, session.finish());
    EXPECT_NE(std::string::npos,
              session.output().find("time? 600\nUNEXPECTED ERROR\nERROR CODE 63 \n"))
        << session.output();
    EXPECT_EQ(std::string::npos, session.output().find("success!")) << session.output();
    EXPECT_EQ(size, fs::file_size(ws.dir.path() / "level2.ono"));
  }
}

}  // namespace
}  // namespace qv::test
