#include "run/run_flow.h"

#include <optional>

#include "base/run_end.h"
#include "data/game_tables.h"
#include "data/located_level.h"
#include "dump/level_dump.h"
#include "level/level_editor.h"
#include "steps/error_trap.h"
#include "steps/run_context.h"
#include "steps/run_state.h"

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
    if (sameText(lowerCase(modeAnswer), "r")) {
      return Road::rom;
    }
    if (sameText(lowerCase(modeAnswer), "o")) {
      return Road::openDump;
    }
    if (sameText(lowerCase(modeAnswer), "c")) {
      return Road::createDump;
    }
  }
}

// The ROM image and a level number that is located; sets levelFileName and recordBase.
void chooseRomLevel(RunContext& run, const LevelIndex& levels) {
  Console& console = run.console;
  RunState& state = run.state;
  state.levelFileName = console.askText("quorvanestone rom filename");
  if (state.levelFileName.empty()) {
    state.levelFileName = "quorvane.nes";
  }
  const Real levelNumber = askLocatedLevel(run, levels);
  run.trap.assign(state.recordBase, recordBaseOf(levels, levelNumber));
}

}  // namespace

void runQvedit(Console& console, FileChannels& files) {
  RunState state;
  GameTables tables;
  state.levelFileName.clear();
  ErrorTrap trap(console, state);
  RunContext run{console, files, trap, state};

  for (;;) {
    // The restart point: a dump that was opened comes back here to be edited.
    drawBanner(run);
    if (!state.tablesLoaded) {
      loadGameTables(run, tables);
    }
    state.tablesLoaded = true;
    trap(console.setColours(kBlack, std::nullopt));
    if (!state.levelFileName.empty()) {
      runLevelEditor(run, tables.objects);
    }
    switch (askMode(run)) {
      case Road::rom:
        chooseRomLevel(run, tables.levels);
        runLevelEditor(run, tables.objects);
      case Road::openDump:
        openLevelDump(run);
        continue;
      case Road::createDump:
        exportLevelDump(run, tables.levels);
    }
  }
}

}  // namespace qv
