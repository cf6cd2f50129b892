// Input at its limits: answers and file names of 255 characters, binary garbage as answers,
// data files and ROM images, a data file of one 100 MB item, data files without CR LF. Each
// run ends with a clear message, no file changes unless asked, and no escape byte of the
// input ever reaches the output.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fault/directory_snapshot.h"
#include "support/pipe_run.h"
#include "support/workspace.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Bytes that look random and are the same on every run.
std::string garbage(std::size_t count, std::uint32_t seed) {
  std::string bytes(count, '\0');
  for (char& byte : bytes) {
    seed = seed * 1664525U + 1013904223U;
    byte = static_cast<char>(seed >> 24);
  }
  return bytes;
}

std::string withoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

TEST(LongNames, ARomImageNameOf255CharactersOpensThatFile) {
  Workspace ws;
  ws.writeFiles();
  const std::string name(255, 'n');
  fs::copy_file(ws.dir.path() / kDefaultRomName, ws.dir.path() / name);
  const auto before = snapshotOf(ws.dir.path());
  const PipeRunResult run = runPiped(ws.dir.path(), "r\n" + name + "\n1\nn\nn\nn\nn\n");
  EXPECT_EQ(0, run.exitStatus);
  EXPECT_NE(std::string::npos, run.output.find(" time limit 301 \n")) << run.output;
  // A longer answer is no answer: the run ends at its question, and nothing is opened.
  const PipeRunResult longer = runPiped(ws.dir.path(), "r\n" + name + "tail\n1\nn\nn\nn\nn\n");
  EXPECT_EQ(255, longer.exitStatus);
  EXPECT_TRUE(longer.output.ends_with("quorvanestone rom filename? \n")) << longer.output;
  EXPECT_EQ(
      "qvedit: standard input: a line longer than 255 characters, at prompt \"quorvanestone rom "
      "filename\"\n",
      longer.errors);
  EXPECT_EQ(before, snapshotOf(ws.dir.path()));
}

TEST(LongNames, ADumpNameOf255CharactersIsWrittenAndOneLongerIsRefused) {
  Workspace ws;
  ws.writeFiles();
  const std::string levelName(250, 'd');  // + "1.ono" makes 255
  const PipeRunResult run = runPiped(ws.dir.path(), "c\nquorvane.nes\n" + levelName + "\n1\n");
  EXPECT_EQ(0, run.exitStatus);
  EXPECT_NE(std::string::npos, run.output.find("success!")) << run.output;
  EXPECT_EQ(363U, ws.dir.read(levelName + "1.ono").size());

  const auto before = snapshotOf(ws.dir.path());
  const PipeRunResult tooLong = runPiped(ws.dir.path(), "c\nquorvane.nes\n" + levelName + "x\n1\n");
  EXPECT_EQ(1, tooLong.exitStatus);
  EXPECT_NE(std::string::npos, tooLong.output.find("ERROR CODE 64 \n")) << tooLong.output;
  EXPECT_EQ(std::string::npos, tooLong.output.find("success!")) << tooLong.output;
  EXPECT_EQ(before, snapshotOf(ws.dir.path()));
}

TEST(Garbage, RandomAnswersEndTheRunCleanlyAndNeverEchoAnEscape) {
  for (std::uint32_t seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(seed);
    Workspace ws;
    ws.writeFiles();
    const auto before = snapshotOf(ws.dir.path());
    // Random lines after a road is chosen, so that every prompt meets them.
    for (const char* road : {"", "r\n\n", "c\nquorvane.nes\n", "o\n"}) {
      const PipeRunResult run =
          runPiped(ws.dir.path(), road + garbage(2000, seed), milliseconds{5000});
      EXPECT_TRUE(run.exitStatus == 1 || run.exitStatus == 255) << run.exitStatus;
      EXPECT_EQ(std::string::npos, run.output.find('\x1b'));
      // What the caller is told holds no control byte of the answers either.
      EXPECT_EQ(std::string::npos, run.errors.find_first_of("\x1b\r\x07")) << run.errors;
    }
    // Garbage never says "y" exactly, and a dump's name would need the road "c" and a
    // located level: nothing may have changed.
    EXPECT_EQ(before, snapshotOf(ws.dir.path()));
  }
}

TEST(Garbage, RandomDataFilesAndRomImagesAreReportedNotTrusted) {
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    Workspace ws;
    ws.writeFiles();
    ws.dir.write(seed % 2 == 0 ? kObjectTableName : kLevelIndexName, garbage(3000, seed));
    ws.dir.write(kDefaultRomName, garbage(40000, seed + 100));
    const auto before = snapshotOf(ws.dir.path());
    const PipeRunResult run = runPiped(ws.dir.path(), "r\n\n1\nn\nn\nn\nn\n", milliseconds{5000});
    EXPECT_TRUE(run.exitStatus == 1 || run.exitStatus == 255) << run.exitStatus;
    EXPECT_NE(std::string::npos, run.output.find("UNEXPECTED ERROR\nERROR CODE")) << run.output;
    EXPECT_NE(std::string::npos, run.errors.find(": error code ")) << run.errors;
    EXPECT_EQ(std::string::npos, run.output.find('\x1b'));
    EXPECT_EQ(before, snapshotOf(ws.dir.path()));
  }
}

// One item of 100 MB is taken whole; the reads behind it meet the end of the file. Neither
// takes long nor ends the run.
TEST(HugeItem, ADataFileOfOne100MegabyteItemIsReadAndReported) {
  constexpr std::size_t kHundredMegabytes = 100'000'000;
  struct {
    const char* file;
    char filler;
    const char* report;
  } const kCases[] = {
      {kObjectTableName, 'a', "ERROR CODE 62 \n"},  // one name, then nothing
      {kLevelIndexName, '7', "ERROR CODE 6 \n"},    // one number far beyond the reals
  };
  for (const auto& huge : kCases) {
    SCOPED_TRACE(huge.file);
    Workspace ws;
    ws.writeFiles();
    {
      std::ofstream out(ws.dir.path() / huge.file, std::ios::binary | std::ios::trunc);
      const std::string block(1 << 20, huge.filler);
      for (std::size_t written = 0; written < kHundredMegabytes; written += block.size()) {
        out.write(block.data(), static_cast<std::streamsize>(
                                    std::min(block.size(), kHundredMegabytes - written)));
      }
    }
    const PipeRunResult run = runPiped(ws.dir.path(), "r\n\n1\nn\nn\nn\nn\n", milliseconds{60000});
    EXPECT_NE(-1, run.exitStatus);
    EXPECT_NE(std::string::npos, run.output.find(huge.report)) << run.output.substr(0, 2000);
    EXPECT_NE(std::string::npos, run.output.find("[r]om, [o]pen indv, or [c]reate indv]? r\n"));
    EXPECT_EQ(kHundredMegabytes, fs::file_size(ws.dir.path() / huge.file));
  }
}

// The first line of a file without its CR, the rest with it.
std::string firstLineWithoutCarriageReturn(std::string text) {
  text.erase(text.find("\r\n"), 1);
  return text;
}

// Data files written on Unix end their lines with LF alone, or some lines of an edited file
// do: they read as their lines say, and an edit of level 2 changes level 2's record, and only
// its time limit, exactly as with CR LF files.
TEST(LineEnds, DataFilesWithLineFeedsAloneReadAsTheirLinesSay) {
  const struct {
    const char* what;
    std::string (*lineEnds)(std::string);
  } kCases[] = {
      {"LF only", withoutCarriageReturns},
      {"one line LF, the others CR LF", firstLineWithoutCarriageReturn},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Workspace ws;
    ws.writeFiles();
    ws.dir.write(kObjectTableName, c.lineEnds(ws.objectTableBytes()));
    ws.dir.write(kLevelIndexName, c.lineEnds(ws.levelIndexBytes()));
    Workspace reference;
    reference.writeFiles();
    const PipeRunResult expected = runPiped(reference.dir.path(), "r\n\n2\ny\n999\nn\nn\nn\n");
    const PipeRunResult run = runPiped(ws.dir.path(), "r\n\n2\ny\n999\nn\nn\nn\n");
    EXPECT_EQ(0, run.exitStatus);
    EXPECT_EQ(expected.output, run.output);
    EXPECT_EQ(std::string::npos, run.output.find("UNEXPECTED ERROR"));
    std::string rom = ws.rom.bytes();
    rom[RomImage::offsetOf(2)] = static_cast<char>(999 % 256);
    rom[RomImage::offsetOf(2) + 1] = static_cast<char>(999 / 256);
    EXPECT_EQ(rom, ws.dir.read(kDefaultRomName));
  }
}

}  // namespace
}  // namespace qv::test
