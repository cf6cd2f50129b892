#include "run/run_flow.h"

#include "base/run_end.h"
#include "data/game_tables.h"
#include "dump/level_dump.h"
#include "level/level_editor.h"
#include "steps/error_trap.h"
#include "steps/run_context.h"
#include "steps/run_state.h"

namespace qv {
namespace {

constexpr const char* kFrame = "+----+---------------------------------+";

// The five framed lines with the small logo, then three lines in colour 7.
void drawBanner(RunContext& run) {
  Console& console = run.console;
  ErrorTrap& trap = run.trap;
  console.clearScreen();
  trap(console.setColours(kRed, std::nullopt));
  console.printText(kFrame, true);
  trap(console.setColours(kRed, std::nullopt));
  console.printText("|Z", false);
  trap(console.setColours(kCyan, std::nullopt));
  console.printText("/\\", false);
  trap(console.setColours(kRed, std::nullopt));
  console.printText("U|  Quorvanestone Editor v0.04.01  |", true);
  trap(console.setColours(kRed, std::nullopt));
  console.printText("|", false);
  trap(console.setColours(kCyan, std::nullopt));
  console.printText("<<>>", false);
  trap(console.setColours(kRed, std::nullopt));
  console.printText("| Revision 37 - 23rd Febuary 2004 |", true);
  console.printText("|N", false);
  trap(console.setColours(kCyan, std::nullopt));
  console.printText("\\/", false);
  trap(console.setColours(kRed, std::nullopt));
  // The fourth line closes the logo with the K and keeps the frame 40 columns wide.
  console.printText("K|                                 |", true);
  console.printText(kFrame, true);
  trap(console.setColours(kLightGrey, std::nullopt));
  console.printText("", true);
  console.printText("-------", true);
  console.printText("", true);
}

enum class Road { rom, openDump, createDump };

// Asks until the lower-cased answer is "r", "o" or "c". The first "Invalid answer" row is
// printed in the colour the caller left, black on black, so that it takes its row unseen.
Road askMode(RunContext& run) {
  Console& console = run.console;
  for (;;) {
    console.printText("Invalid answer. R, O, or C.", true);
    run.trap(console.setColours(kLightGrey, std::nullopt));
    console.printText("file mode?", true);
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
  Real levelNumber = 0;
  for (;;) {
    levelNumber = console.askNumber("level number?");
    const Outcome<Real> entry = lookUpLevel(levels, levelNumber);
    if (!run.trap.goesOnBelow({entry.value == 0, entry.failure})) {
      break;
    }
    console.printText("the data for that level has not been found yet. try again.", true);
  }
  const Outcome<Real> entry = lookUpLevel(levels, levelNumber);
  run.trap.assign(state.recordBase, Outcome<Real>{entry.value + 1, entry.failure});
}

}  // namespace

int runQvedit(Console& console, FileChannels& files) {
  RunState state;
  GameTables tables;
  state.levelFileName.clear();
  ErrorTrap trap(console, state);
  RunContext run{console, files, trap, state};

  int exitStatus = 0;
  try {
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
  } catch (const RunEnded& end) {
    exitStatus = end.exitStatus;
  }
  files.closeAllFiles();
  console.finish();
  return exitStatus;
}

}  // namespace qv
