#include "run/run_flow.h"

#include <optional>

#include "data/game_tables.h"
#include "data/located_level.h"
#include "dump/level_dump.h"
#include "level/level_editor.h"
#include "steps/error_trap.h"
#include "steps/level_location.h"
#include "steps/run_context.h"

namespace qv {
namespace {

constexpr const char* kFrame = "+----+---------------------------------+";

// One print of the banner: the foreground set first (none: the one in force stays), the text,
// and whether it ends its line.
struct BannerPiece {
  std::optional<int> foreground;
  const char* text;
  bool endsLine;
};

// Five framed lines of 40 columns with the small logo, then three lines in colour 7.
constexpr BannerPiece kBanner[] = {
    {kRed, kFrame, kEndsLine},
    {kRed, "|Z", kStaysOnLine},
    {kCyan, "/\\", kStaysOnLine},
    {kRed, "U|  Quorvanestone Editor v0.04.01  |", kEndsLine},
    {kRed, "|", kStaysOnLine},
    {kCyan, "<<>>", kStaysOnLine},
    {kRed, "| Revision 37 - 23rd Febuary 2004 |", kEndsLine},
    {std::nullopt, "|N", kStaysOnLine},
    {kCyan, "\\/", kStaysOnLine},
    // The fourth line closes the logo with the K and keeps the frame 40 columns wide.
    {kRed, "K|                                 |", kEndsLine},
    {std::nullopt, kFrame, kEndsLine},
    {kLightGrey, "", kEndsLine},
    {std::nullopt, "-------", kEndsLine},
    {std::nullopt, "", kEndsLine},
};

void drawBanner(RunContext& run) {
  run.console.clearScreen();
  for (const BannerPiece& piece : kBanner) {
    if (piece.foreground) {
      run.trap(run.console.setColours(piece.foreground, std::nullopt));
    }
    run.console.printText(piece.text, piece.endsLine);
  }
}

enum class Road { rom, openDump, createDump };

// Asks until the lower-cased answer is "r", "o" or "c". The first "Invalid answer" row is
// printed in the colour the caller left, black on black, so that it takes its row unseen.
Road askMode(RunContext& run) {
  Console& console = run.console;
  for (;;) {
    console.printText("Invalid answer. R, O, or C.", kEndsLine);
    run.trap(console.setColours(kLightGrey, std::nullopt));
    console.printText("file mode?", kEndsLine);
    const Text modeAnswer = console.askText("[r]om, [o]pen indv, or [c]reate indv]");
    if (lowerCase(modeAnswer) == "r") {
      return Road::rom;
    }
    if (lowerCase(modeAnswer) == "o") {
      return Road::openDump;
    }
    if (lowerCase(modeAnswer) == "c") {
      return Road::createDump;
    }
  }
}

// The "r" road: the ROM image (an empty answer means "quorvane.nes") and the record of a level
// in it that the level index locates.
LevelLocation chooseRomLevel(RunContext& run, const LevelIndex& levels) {
  Text levelFileName = run.console.askText("quorvanestone rom filename");
  if (levelFileName.empty()) {
    levelFileName = "quorvane.nes";
  }
  const LocatedLevel level = askLocatedLevel(run, levels);
  return {levelFileName, level.recordBase};
}

// Which pass through the restart point: the first reads the data files, the one after a dump
// was opened keeps what they gave (they are not read again, even when they are gone by then).
enum class Pass { first, afterOpenedDump };

// The restart point: the screen cleared, the banner, the tables, and the colour the choice of
// road starts in.
void passRestartPoint(RunContext& run, GameTables& tables, Pass pass) {
  drawBanner(run);
  if (pass == Pass::first) {
    loadGameTables(run, tables);
  }
  run.trap(run.console.setColours(kBlack, std::nullopt));
}

}  // namespace

void runQvedit(Console& console, OpenFiles& files, FileWitness* witness) {
  GameTables tables;
  ErrorTrap trap(console, witness);
  RunContext run{console, files, trap};

  passRestartPoint(run, tables, Pass::first);
  const Road road = askMode(run);
  if (road == Road::createDump) {
    // Writes the dump and ends the run.
    exportLevelDump(run, tables.levels);
  }
  LevelLocation level;
  if (road == Road::rom) {
    level = chooseRomLevel(run, tables.levels);
  }
  if (road == Road::openDump) {
    level = openLevelDump(run);
    passRestartPoint(run, tables, Pass::afterOpenedDump);
  }
  runLevelEditor(run, level, tables.objects);
}

}  // namespace qv
