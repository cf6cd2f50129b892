/*
 * Feeds typed file names to openLevelDump through DumpRun and checks three results together: how
 * the run ended, the exact console transcript, and the files left on disk. The fixture works in a
 * temporary directory, so the bare names in the answers resolve there. A file beginning with the
 * signature is handed on; other names end the run with status 1, and neither outcome may alter or
 * create a file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dump/dump_run.h"
#include "dump/level_dump.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using test::DumpRun;
using test::newDumpOf;
using test::syntheticRom;
using test::TempDir;
using test::WorkingDirectory;

class LevelDumpOpen : public ::testing::Test {
 protected:
  // The exit status of a run the opening ended, or the dump it handed on to the editor.
  struct Opened {
    // Empty when openLevelDump returned normally, so exactly one of the two members is expected to
    // be set.
    std::optional<int> ended;
    std::optional<LevelLocation> dump;
  };
  static Opened openWith(DumpRun& run) {
    Opened opened;
    // The assignment happens only after openLevelDump returns, so a run ended inside it leaves
    // dump empty.
    opened.ended = run([&opened](RunContext& context) { opened.dump = openLevelDump(context); });
    return opened;
  }

  TempDir dir_;
  // Must stay declared after dir_: members are built in this order, and this one takes dir_'s
  // path.
  WorkingDirectory cwd_{dir_.path()};
};

TEST_F(LevelDumpOpen, AcceptsAnExportedDumpAndHandsItToTheEditor) {
  const std::string rom = syntheticRom(1000);
  dir_.write("rom.nes", rom);
  LevelIndex levels{};
  // The answer "5" below selects this entry, so the export takes the record at ROM offset 100.
  levels[5] = 100;
  DumpRun exporting({"rom.nes", "castle", "5"});
  ASSERT_EQ(0, exporting([&](RunContext& run) { exportLevelDump(run, levels); }));

  DumpRun run({"castle5.ono"});
  const Opened opened = openWith(run);
  EXPECT_EQ(std::nullopt, opened.ended);
  EXPECT_EQ("\nindivdual level name? castle5.ono\nsucess\n", run.console.transcript());
  ASSERT_TRUE(opened.dump);
  EXPECT_EQ("castle5.ono", opened.dump->levelFileName);
  // One more than the 16 signature bytes: 16 + 1 = 17.
  EXPECT_EQ(17, opened.dump->recordBase);
  EXPECT_EQ(0u, run.files.count());
  EXPECT_EQ(newDumpOf(rom, 100), dir_.read("castle5.ono"));
}

TEST_F(LevelDumpOpen, LooksAtTheFirst16BytesOnly) {
  const std::string signature(kDumpSignature);
  struct {
    const char* what;
    std::string content;
    bool isDump;
  } kCases[] = {
      {"the signature alone", signature, true},
      {"the signature and anything", signature + std::string(2000, '\x7f'), true},
      {"lower case", "zunk level dump!" + std::string(347, '\0'), false},
      {"the last byte off", "ZUNK LEVEL DUMP?" + std::string(347, '\0'), false},
      {"the first byte off", "YUNK LEVEL DUMP!", false},
      {"15 bytes of it", signature.substr(0, 15), false},
      {"a ROM image", syntheticRom(4096), false},
      {"an empty file", "", false},
  };
  for (const auto& c : kCases) {
    dir_.write("level.ono", c.content);
    DumpRun run({"level.ono"});
    const Opened opened = openWith(run);
    const std::string transcript = run.console.transcript();
    if (c.isDump) {
      EXPECT_EQ(std::nullopt, opened.ended) << c.what;
      EXPECT_EQ("\nindivdual level name? level.ono\nsucess\n", transcript) << c.what;
      ASSERT_TRUE(opened.dump) << c.what;
      EXPECT_EQ("level.ono", opened.dump->levelFileName) << c.what;
      EXPECT_EQ(17, opened.dump->recordBase) << c.what;
    } else {
      // An empty optional never equals 1, so this also fails if the opening returned normally.
      EXPECT_EQ(1, opened.ended) << c.what;
      EXPECT_EQ("\nindivdual level name? level.ono\nNot a level dump!\n", transcript) << c.what;
      EXPECT_FALSE(opened.dump) << c.what;
    }
    EXPECT_EQ(kLightGrey, run.console.items.back().foreground) << c.what;
    EXPECT_TRUE(run.console.tones.empty()) << c.what;
    EXPECT_EQ(c.content, dir_.read("level.ono")) << c.what;
  }
}

TEST_F(LevelDumpOpen, ANameThatDoesNotExistIsNoDumpAndIsNotCreated) {
  DumpRun run({"nosuch.ono"});
  EXPECT_EQ(1, openWith(run).ended);
  EXPECT_EQ("\nindivdual level name? nosuch.ono\nNot a level dump!\n", run.console.transcript());
  EXPECT_TRUE(run.console.tones.empty());
  EXPECT_FALSE(dir_.exists("nosuch.ono"));
  // Catches a file created under any other name too.
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

TEST_F(LevelDumpOpen, ANameThatCannotBeOpenedIsReportedOnce) {
  std::filesystem::create_directory(dir_.path() / "folder.ono");
  // An empty name, a directory, and a file in a missing directory: unlike a merely absent file,
  // each brings one error report before the refusal.
  for (const char* name : {"", "folder.ono", "nodir/level.ono"}) {
    DumpRun run({name});
    const Opened opened = openWith(run);
    EXPECT_EQ(1, opened.ended) << name;
    const std::string transcript = run.console.transcript();
    EXPECT_EQ(1u, run.reports()) << name << "\n" << transcript;
    // 18 is the length of the refusal with its line end, so it must be the last output.
    EXPECT_EQ("Not a level dump!\n", transcript.substr(transcript.size() - 18)) << name;
    EXPECT_EQ(kWhite, run.console.items.back().foreground) << name;
    EXPECT_FALSE(opened.dump) << name;
  }
  DumpRun empty({""});
  EXPECT_EQ(1, openWith(empty).ended);
  EXPECT_EQ("\nindivdual level name? \nUNEXPECTED ERROR\nERROR CODE 52 \nNot a level dump!\n",
            empty.console.transcript());
  EXPECT_FALSE(dir_.exists("nodir"));
}

}  // namespace
}  // namespace qv
