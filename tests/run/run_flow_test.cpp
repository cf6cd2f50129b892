/*
 * Runs the whole editor against scripted answers and compares the console transcript, the exit
 * status and the files left behind. The fixture puts the data files into a temporary folder and
 * makes it the working directory, so the relative names the editor opens resolve there. A run that
 * uses up its answers ends with status 255, which lets a test stop at a chosen prompt. The flow
 * covered goes from banner and mode menu through file name and level number to the level's first
 * values, and for a dump through a restart.
 */
#include "run/run_flow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/fake_console.h"
#include "support/run_end_throws.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using test::exitStatusOf;
using test::FakeConsole;
using test::TempDir;
using test::WorkingDirectory;

const char* const kBannerText =
    "<clear>"
    "+----+---------------------------------+\n"
    "|Z/\\U|  Quorvanestone Editor v0.04.01  |\n"
    "|<<>>| Revision 37 - 23rd Febuary 2004 |\n"
    "|N\\/K|                                 |\n"
    "+----+---------------------------------+\n"
    "\n-------\n\n";

// The refusal is part of the menu itself and is printed even before the first answer; its colour
// tells whether it can be seen.
const char* const kMenu =
    "Invalid answer. R, O, or C.\nfile mode?\n[r]om, [o]pen indv, or [c]reate indv]? ";

// A workspace whose level 3 lies at offset 40 and level 7 at offset 528.
class RunFlow : public ::testing::Test {
 protected:
  RunFlow() : cd_(dir_.path()) {
    std::string objects;
    for (int k = 1; k <= 61; ++k) {
      objects += "o" + std::to_string(k) + ",7,0,##\r\n";
    }
    dir_.write("qvobj2.dat", objects);
    std::string levels;
    for (int k = 1; k <= 98; ++k) {
      // An offset of 0 marks a level as not located, so levels 3 and 7 are the ones that get past
      // the level prompt.
      levels += (k == 3 ? "40" : k == 7 ? "528" : "0") + std::string("\r\n");
    }
    dir_.write("levels.dat", levels);
  }

  // Runs qvedit with the answers and returns the exit status.
  int run(std::deque<std::string> answers) {
    // A fresh console for each run keeps earlier output out of the transcript.
    console_ = FakeConsole(std::move(answers));
    OpenFiles files;
    // value() throws when the run returned without an exit status, so such a run fails the test.
    return exitStatusOf([&] { runQvedit(console_, files); }).value();
  }

  // The order matters: cd_ is built from dir_, and being declared after it is destroyed first,
  // before the folder's own object goes.
  TempDir dir_;
  WorkingDirectory cd_;
  FakeConsole console_;
};

TEST_F(RunFlow, DrawsTheBannerInItsColoursAndAsksForTheMode) {
  EXPECT_EQ(255, run({}));  // out of answers at the menu
  EXPECT_EQ(std::string(kBannerText) + kMenu +
                "\nInput past end of file at prompt \"[r]om, [o]pen indv, or [c]reate indv]\"\n",
            console_.transcript());
  // Frame and letters red, the diamond cyan, the lines under the banner light grey.
  struct {
    const char* text;
    int foreground;
  } kColours[] = {
      {"+----+---------------------------------+", kRed},
      {"|Z", kRed},
      {"/\\", kCyan},
      {"U|  Quorvanestone Editor v0.04.01  |", kRed},
      {"|", kRed},
      {"<<>>", kCyan},
      {"| Revision 37 - 23rd Febuary 2004 |", kRed},
      {"|N", kRed},
      {"\\/", kCyan},
      {"K|                                 |", kRed},
      {"-------", kLightGrey},
      // The first answer row is printed black on black: it takes its row unseen.
      {"Invalid answer. R, O, or C.", kBlack},
      {"file mode?", kLightGrey},
      {"[r]om, [o]pen indv, or [c]reate indv]? ", kLightGrey},
  };
  // The first item with exactly this text is the one checked, so the refusal row is judged by its
  // first, black printing.
  for (const auto& c : kColours) {
    bool found = false;
    for (const auto& item : console_.items) {
      if (item.text == c.text) {
        EXPECT_EQ(c.foreground, item.foreground) << c.text;
        EXPECT_EQ(kBlack, item.background) << c.text;
        found = true;
        break;
      }
    }
    EXPECT_TRUE(found) << c.text;
  }
}

TEST_F(RunFlow, AsksForTheModeAgainUntilTheAnswerIsRomOpenOrCreate) {
  // A capital R is accepted but the word "rom" is not. The answers then run out at the file name,
  // which ends the run.
  run({"x", "rom", "", "R"});
  const std::string transcript = console_.transcript();
  const std::string again =
      "Invalid answer. R, O, or C.\nfile mode?\n[r]om, [o]pen indv, or [c]reate indv]? ";
  EXPECT_NE(std::string::npos,
            transcript.find(again + "x\n" + again + "rom\n" + again + "\n" + again +
                            "R\n"
                            "quorvanestone rom filename? "));
  // Four menus are printed for the four answers; the first refusal is black, which leaves 3 in
  // light grey.
  int visible = 0;
  for (const auto& item : console_.items) {
    if (item.text == "Invalid answer. R, O, or C.") {
      visible += item.foreground == kLightGrey ? 1 : 0;
    }
  }
  EXPECT_EQ(3, visible) << "every answer row after the first is to be seen";
}

TEST_F(RunFlow, AsksOnlyForTheLevelNumberAgainUntilTheLevelIsLocated) {
  // The empty second answer is the file name. 2.5 must not become 3, which is located, while 3.4
  // does and ends the asking. "abc" is asked again at the prompt itself, whereas 40000 exceeds a
  // 16-bit integer, is reported as error 6 and then counts as a level not found.
  run({"r", "", "0", "99", "98.6", "", "abc", "40000", "2.5", "3.4"});
  const std::string notFound = "the data for that level has not been found yet. try again.\n";
  const std::string transcript = console_.transcript();
  const std::string expected =
      "quorvanestone rom filename? \n"
      "level number?? 0\n" +
      notFound + "level number?? 99\n" + notFound + "level number?? 98.6\n" + notFound +
      "level number?? \n" + notFound +
      "level number?? abc\n\nRedo from start\nlevel number?? 40000\n"
      "UNEXPECTED ERROR\nERROR CODE 6 \n" +
      notFound + "level number?? 2.5\n" + notFound + "level number?? 3.4\n";
  EXPECT_NE(std::string::npos, transcript.find(expected)) << transcript;
}

TEST_F(RunFlow, EmptyRomNameMeansTheDefaultImage) {
  // 3.4 gets past the level prompt as level 3, and the missing image is noticed after that.
  EXPECT_EQ(1, run({"r", "", "3.4"}));
  EXPECT_NE(std::string::npos,
            console_.transcript().find(
                "level number?? 3.4\nquorvane.nes does not exist. Try a diffrent file name.\n"));
}

TEST_F(RunFlow, LocatedLevelIsOpenedAtItsOffsetPlusOne) {
  std::string rom(2048, '\x11');
  // Zero-based index 528 is position 529 counted from one. The bytes 2c 01 are a low-byte-first
  // word, 44 + 256 = 300, followed by 7, 3 and 9; a read one byte off would meet the 0x11 filler
  // or shift these values.
  rom.replace(528, 5, "\x2c\x01\x07\x03\x09");
  dir_.write("game.nes", rom);
  EXPECT_EQ(0, run({"r", "game.nes", "7", "n", "n", "n", "n"}));
  EXPECT_NE(std::string::npos,
            console_.transcript().find(" time limit 300 \ncrystal req 7 \nstart x pos 3 \n"
                                       "start y pos 9 \n"))
      << console_.transcript();
  // Answering n to the later questions must leave the image unchanged byte for byte.
  EXPECT_EQ(rom, dir_.read("game.nes"));
}

TEST_F(RunFlow, OpenedDumpRestartsIntoTheEditorWithoutTheMenuOrTheDataFiles) {
  std::string dump = "ZUNK LEVEL DUMP!\x2c\x01\x07\x03\x09";
  // The 16 characters of text put the level values at offset 16; resize adds the zeros, as a zero
  // byte within the literal would end the string.
  dump.resize(363, '\0');
  dir_.write("castle5.ono", dump);
  // The data files go while the dump's name is asked: the restart must not read them again.
  struct RemovingConsole : FakeConsole {
    using FakeConsole::FakeConsole;
    Text askText(const Text& prompt) override {
      if (prompt == "indivdual level name") {
        std::filesystem::remove("qvobj2.dat");
        std::filesystem::remove("levels.dat");
      }
      return FakeConsole::askText(prompt);
    }
  };
  // run() can't be used here: it assigns to a plain FakeConsole, which would lose the overridden
  // askText.
  RemovingConsole console({"o", "castle5.ono", "n", "n", "n", "n"});
  OpenFiles files;
  EXPECT_EQ(0, exitStatusOf([&] { runQvedit(console, files); }));
  const std::string transcript = console.transcript();
  // The first banner starts at index 0, so a search from 1 finds the one drawn after the restart.
  const std::size_t second = transcript.find(kBannerText, 1);
  ASSERT_NE(std::string::npos, second) << transcript;
  EXPECT_EQ(std::string::npos, transcript.find("file mode?", second));
  EXPECT_NE(std::string::npos,
            transcript.find("indivdual level name? castle5.ono\nsucess\n<clear>"));
  EXPECT_NE(std::string::npos, transcript.find(" time limit 300 \ncrystal req 7 \n", second));
}

}  // namespace
}  // namespace qv
