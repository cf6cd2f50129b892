/*
 * Checks the export of one level record from a ROM image into a dump file, on real files in a
 * temporary directory. Each test prepares files and level index entries, feeds scripted answers
 * for ROM name, level name and number to a DumpRun, and then compares exit status, console
 * transcript and the files left on disk. The fixture makes that directory the working one, so the
 * bare file names in answers and system calls land there. Index entries and files must be set
 * before the run starts, and every run takes a fresh DumpRun because its answers and transcript
 * belong to that run alone.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "dump/dump_run.h"
#include "dump/level_dump.h"
#include "fault/directory_snapshot.h"
#include "support/faulty_file_system.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using test::DumpRun;
using test::newDumpOf;
using test::syntheticRom;
using test::TempDir;
using test::WorkingDirectory;

// The transcript up to the outcome, with the typed answers echoed, so it fits only runs answered
// with rom.nes, castle and 5.
constexpr const char* kPrompts =
    "original quorvanestone rom? rom.nes\n6 letter level name? castle\nlevel number?? 5\n";

// A working directory with a 2000-byte ROM image "rom.nes" and level 5 at offset 512.
class LevelDumpExport : public ::testing::Test {
 protected:
  LevelDumpExport() { dir_.write("rom.nes", rom_); }

  // Gives the exit status when the export ended the run, or nothing when it simply returned; a
  // comparison with 0 or 1 therefore also proves that the run ended. The export sees levels_ as it
  // stands at this call, so tests may change entries beforehand.
  std::optional<int> exportWith(DumpRun& run) {
    return run([this](RunContext& context) { exportLevelDump(context, levels_); });
  }
  // Entries are indexed by the level number itself, without subtracting one. All others stay zero,
  // which the export treats as not located.
  static LevelIndex levelsWith(std::size_t level, Real entry) {
    LevelIndex levels{};
    levels[level] = entry;
    return levels;
  }

  // The order of declaration matters: cwd_ needs the path of dir_, and since members are destroyed
  // in reverse, cwd_ goes before the directory does.
  TempDir dir_;
  WorkingDirectory cwd_{dir_.path()};
  const std::string rom_ = syntheticRom(2000);
  LevelIndex levels_ = levelsWith(5, 512);
};

TEST_F(LevelDumpExport, WritesANewDumpOfTheRecord) {
  DumpRun run({"rom.nes", "castle", "5"});
  EXPECT_EQ(0, exportWith(run));

  EXPECT_EQ(std::string(kPrompts) + "success!\n", run.console.transcript());
  EXPECT_EQ(kLightGrey, run.console.items.back().foreground);
  EXPECT_TRUE(run.console.tones.empty());
  const std::string dump = dir_.read("castle5.ono");
  // 16 bytes of signature and 347 of record make 363.
  ASSERT_EQ(363u, dump.size());
  EXPECT_EQ(newDumpOf(rom_, 512), dump);
  EXPECT_EQ(rom_, dir_.read("rom.nes"));
}

// A dump is written beside its name and put in its place as a whole: the file it replaces
// leaves nothing of itself behind but its permission bits and its owner.
TEST_F(LevelDumpExport, ReplacesAnExistingFileAsAWhole) {
  // The old file is longer than a dump, 500 bytes against 363, so writing over it in place without
  // cutting it would leave a tail of old bytes.
  dir_.write("castle5.ono", std::string(500, '\xaa'));
  ASSERT_EQ(0, chmod("castle5.ono", 0640));
  // Giving a file to another owner takes root, so the owner is checked only then; the permission
  // bits are checked either way.
  const bool mayGiveAway = geteuid() == 0;
  if (mayGiveAway) {
    ASSERT_EQ(0, chown("castle5.ono", 65534, 65534));
  }
  DumpRun run({"rom.nes", "castle", "5"});
  EXPECT_EQ(0, exportWith(run));

  EXPECT_EQ(std::string(kPrompts) + "success!\n", run.console.transcript());
  EXPECT_EQ(newDumpOf(rom_, 512), dir_.read("castle5.ono"));
  struct stat info {};
  ASSERT_EQ(0, stat("castle5.ono", &info));
  EXPECT_EQ(0640u, info.st_mode & 07777);
  if (mayGiveAway) {
    EXPECT_EQ(65534u, info.st_uid);
    EXPECT_EQ(65534u, info.st_gid);
  }
  // Nothing else is left in the directory.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    ++entries;
  }
  // The two are rom.nes and castle5.ono; a temporary file left behind would be a third.
  EXPECT_EQ(2u, entries);
}

TEST_F(LevelDumpExport, NamesTheDumpFromTheNumberAsTyped) {
  struct {
    const char* levelName;
    const char* number;
    const char* dumpName;
    std::size_t entryLooked;
  } kCases[] = {
      {"castle", "5", "castle5.ono", 5},
      {"castle", "12", "castle12.ono", 12},
      {"castle", "007", "castle7.ono", 7},
      // The lookup rounds halves to even; the name keeps the fraction.
      {"castle", "5.5", "castle5.5.ono", 6},
      {"castle", "4.5", "castle4.5.ono", 4},
      {"", "5", "5.ono", 5},
  };
  // Each level gets an offset of its own, so the bytes of the dump tell which entry was looked up:
  // 5.5 must give the record at 60, and 4.5 the one at 40.
  for (std::size_t level = 1; level < 99; ++level) {
    levels_[level] = static_cast<Real>(level * 10);
  }
  for (const auto& c : kCases) {
    DumpRun run({"rom.nes", c.levelName, c.number});
    EXPECT_EQ(0, exportWith(run)) << c.number;
    EXPECT_EQ(newDumpOf(rom_, c.entryLooked * 10), dir_.read(c.dumpName)) << c.number;
    std::filesystem::remove(dir_.path() / c.dumpName);
  }
}

TEST_F(LevelDumpExport, AsksOnlyTheNumberAgainUntilTheLevelIsLocated) {
  // 0 and 99 are never located; 40000 does not round into 16 bits and is reported first.
  DumpRun run({"rom.nes", "castle", "0", "99", "40000", "5"});
  // The status is 1 although the dump is written in the end, because an error was reported on the
  // way.
  EXPECT_EQ(1, exportWith(run));

  const std::string again = "the data for that level has not been found yet. try again.\n";
  EXPECT_EQ(
      "original quorvanestone rom? rom.nes\n6 letter level name? castle\n"
      "level number?? 0\n" +
          again + "level number?? 99\n" + again +
          "level number?? 40000\nUNEXPECTED ERROR\nERROR CODE 6 \n" + again +
          "level number?? 5\nsuccess!\n",
      run.console.transcript());
  // The report left the foreground white.
  EXPECT_EQ(kWhite, run.console.items.back().foreground);
  EXPECT_EQ(newDumpOf(rom_, 512), dir_.read("castle5.ono"));
  EXPECT_FALSE(dir_.exists("castle0.ono"));
}

TEST_F(LevelDumpExport, ARomImageEndingInsideTheRecordGivesZeroBytes) {
  // From offset 512 a 600-byte image holds only 88 bytes of the record, so the last 363 - 16 - 88
  // = 259 bytes of the dump must be zero.
  const std::string shortRom = rom_.substr(0, 600);
  dir_.write("rom.nes", shortRom);
  DumpRun run({"rom.nes", "castle", "5"});
  EXPECT_EQ(0, exportWith(run));

  EXPECT_EQ(std::string(kPrompts) + "success!\n", run.console.transcript());
  const std::string dump = dir_.read("castle5.ono");
  EXPECT_EQ(newDumpOf(shortRom, 512), dump);
  EXPECT_EQ(std::string(363 - 16 - 88, '\0'), dump.substr(16 + 88));
}

TEST_F(LevelDumpExport, AMissingRomImageEndsTheRunBeforeTheDumpIsTouched) {
  // No dump is created, and an existing file of the dump's name keeps its bytes.
  const std::string before(400, '\x55');
  dir_.write("castle6.ono", before);
  // Level 6 shares the record of level 5, so the two runs differ only in whether the dump's file
  // already exists.
  levels_[6] = 512;
  for (const std::string number : {"5", "6"}) {
    DumpRun run({"nosuch.nes", "castle", number});
    EXPECT_EQ(1, exportWith(run));
    EXPECT_EQ(
        "original quorvanestone rom? nosuch.nes\n6 letter level name? castle\n"
        "level number?? " +
            number + "\nnosuch.nes does not exist. Try a diffrent file name.\n",
        run.console.transcript());
  }
  EXPECT_FALSE(dir_.exists("castle5.ono"));
  EXPECT_EQ(before, dir_.read("castle6.ono"));
  // Trying to open the missing image must not create it.
  EXPECT_FALSE(dir_.exists("nosuch.nes"));
}

TEST_F(LevelDumpExport, ARomImageThatCannotBeOpenedIsReportedOnceAndEndsTheRun) {
  std::filesystem::create_directory(dir_.path() / "folder.nes");
  for (const char* rom : {"", "nodir/rom.nes", "folder.nes"}) {
    DumpRun run({rom, "castle", "5"});
    EXPECT_EQ(1, exportWith(run)) << rom;
    EXPECT_EQ(1u, run.reports()) << rom << "\n" << run.console.transcript();
    EXPECT_EQ(std::string::npos, run.console.transcript().find("success!")) << rom;
    EXPECT_FALSE(dir_.exists("castle5.ono")) << rom;
  }
  // The loop checks only that there is one report; this run also pins its error code.
  DumpRun empty({"", "castle", "5"});
  EXPECT_EQ(1, exportWith(empty));
  EXPECT_NE(std::string::npos, empty.console.transcript().find("ERROR CODE 52 \n"));
}

TEST_F(LevelDumpExport, RefusesToCopyAFileOntoItself) {
  // Under its own name and under a second name of the same file.
  dir_.write("castle5.ono", rom_);
  // A hard link is the same file under another name, so comparing the names alone would not notice
  // it.
  ASSERT_EQ(0, link("castle5.ono", "linked.nes"));
  for (const char* rom : {"castle5.ono", "linked.nes"}) {
    DumpRun run({rom, "castle", "5"});
    EXPECT_EQ(1, exportWith(run)) << rom;
    const std::string transcript = run.console.transcript();
    // The 17 skipped characters are the searched text itself, the last prompt with its answer and
    // line end.
    EXPECT_EQ("UNEXPECTED ERROR\nERROR CODE 75 \n",
              transcript.substr(transcript.find("level number?? 5\n") + 17))
        << rom;
    EXPECT_EQ(rom_, dir_.read("castle5.ono")) << rom;
  }
}

TEST_F(LevelDumpExport, ADumpThatCannotBeWrittenIsReportedWithoutSuccess) {
  struct {
    const char* what;
    const char* levelName;
    const char* dumpName;
  } kCases[] = {
      {"a directory in its name that does not exist", "nodir/castle", "nodir/castle5.ono"},
      {"a device that is full", "full", "full5.ono"},
      {"a file that may only be read", "locked", "locked5.ono"},
  };
  // Every write to /dev/full fails for want of space, though opening it works.
  ASSERT_EQ(0, symlink("/dev/full", "full5.ono"));
  dir_.write("locked5.ono", "old");
  ASSERT_EQ(0, chmod("locked5.ono", 0444));
  for (const auto& c : kCases) {
    if (std::string(c.levelName) == "locked" && geteuid() == 0) {
      continue;  // root writes a read-only file all the same
    }
    DumpRun run({"rom.nes", c.levelName, "5"});
    EXPECT_EQ(1, exportWith(run)) << c.what;
    EXPECT_EQ(1u, run.reports()) << c.what << "\n" << run.console.transcript();
    EXPECT_EQ(std::string::npos, run.console.transcript().find("success!")) << c.what;
  }
  EXPECT_FALSE(dir_.exists("nodir"));
  EXPECT_EQ("old", dir_.read("locked5.ono"));
  EXPECT_EQ(rom_, dir_.read("rom.nes"));
}

// A dump that could not be put on the disk is no success, and takes no name: a new one is
// not there, an old one is kept as it was.
TEST_F(LevelDumpExport, ADumpTheDiskDidNotTakeLeavesTheDirectoryAsItWas) {
  dir_.write("castle6.ono", "an older dump");
  levels_[6] = 512;
  // Taken once before both runs, so a file left by the first would also fail the second.
  const auto before = test::snapshotOf(dir_.path());
  for (const char* number : {"5", "6"}) {
    auto failingDisk = test::FaultyFileSystem::failingEvery(platform::FileCall::flushFile, EIO);
    DumpRun run({"rom.nes", "castle", number}, failingDisk);
    EXPECT_EQ(1, exportWith(run)) << number;
    const std::string transcript = run.console.transcript();
    // 15 characters of prompt, one digit and the line end make 17, for either level.
    EXPECT_EQ("UNEXPECTED ERROR\nERROR CODE 75 \n",
              transcript.substr(transcript.find("level number?? ") + 17))
        << number;
    EXPECT_EQ(before, test::snapshotOf(dir_.path())) << number;
  }
}

TEST_F(LevelDumpExport, CopiesTheLastRecordWhosePositionsAreExact) {
  // The record's last position is 2^24: every position is still a single-precision number.
  const std::size_t lastExact = 16777216 - 347;
  // The record stands alone at the start of this string, hence offset 0 in the comparison below;
  // its 400 bytes reach past the 347 that are copied.
  const std::string record = syntheticRom(400);
  {
    // The block closes the stream, so the bytes are in the file before the export reads it.
    std::ofstream big(dir_.file("big.nes"), std::ios::binary);
    // Seeking past the end of the new file leaves a gap that reads as zeros, so some 16 MB need
    // not be written.
    big.seekp(static_cast<std::streamoff>(lastExact));
    big.write(record.data(), static_cast<std::streamsize>(record.size()));
  }
  levels_[5] = static_cast<Real>(lastExact);
  DumpRun run({"big.nes", "castle", "5"});
  EXPECT_EQ(0, exportWith(run));
  EXPECT_EQ(newDumpOf(record, 0), dir_.read("castle5.ono"));
}

}  // namespace
}  // namespace qv
