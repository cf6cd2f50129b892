#pragma once

#include "data/game_tables.h"
#include "run/run_context.h"

namespace qv {

// Views and edits the level at run.state.recordBase of run.state.levelFileName: the header
// view, the four header questions and the map view, which ends the run.
[[noreturn]] void runLevelEditor(RunContext& run, const ObjectTable& objects);

// Opens the level file on channel 1 and prints the four header values in colour 15.
void showLevelHeader(RunContext& run);
// Asks the four change questions and runs the editors answered with "y".
void askHeaderChanges(RunContext& run);
void editTimeLimit(RunContext& run);
void editHeaderByte(RunContext& run, const Text& prompt, int recordOffset);
// Draws record offsets 15..345 as cells of two columns, closes all files and ends the run.
[[noreturn]] void drawLevelMap(RunContext& run, const ObjectTable& objects);

}  // namespace qv
