#include "level/header_view.h"

#include <optional>

#include "base/run_end.h"
#include "data/game_tables.h"
#include "level/header_fields.h"
#include "level/level_record.h"

namespace qv {
namespace {

// One header line: the label, directly followed by the value in the number format.
void printHeaderLine(RunContext& run, const Text& label, Real value) {
  run.console.printText(label, kStaysOnLine);
  run.console.printNumber(value, kEndsLine);
}

}  // namespace

void showLevelHeader(RunContext& run, const LevelLocation& level, ByteFile& levelFile) {
  Text buffer;
  Real timeValue = 0;
  Real crystalValue = 0;
  Real xValue = 0;
  Real yValue = 0;

  run.trap(run.console.setColours(kWhite, std::nullopt));
  // A missing file ends the run in the trap itself. A file that is there but cannot be opened
  // leaves nothing to show or edit: after its report the run ends too, rather than printing
  // values that were never read.
  if (!run.trap(levelFile.open(level.levelFileName, kMustExist),
                FileToOpen::levelFile(level.levelFileName))) {
    endRun(run.trap.endStatus());
  }
  // The data files are only ever read: a level file that may be one of them, under any
  // spelling, is refused before anything can be written into it.
  if (!run.trap(refuseDataFile(run.files, level.levelFileName), level.levelFileName,
                kDataFileReason)) {
    endRun(run.trap.endStatus());
  }
  // The five header bytes are read at once, before any is shown; each value is made from its
  // bytes as its field says, the low byte first.
  const RecordSpan header(level, levelFile, kTimeLimitField.recordOffset,
                          kStartYField.offsetOfByte(kStartYField.width - 1));
  // Set once: a first read that fails gives code 32, a later one keeps the byte before it.
  buffer = kBlankByte;
  header.take(run, kTimeLimitField.offsetOfByte(0), buffer);
  run.trap.assign(timeValue, withByte(kTimeLimitField, 0, buffer, timeValue));
  header.take(run, kTimeLimitField.offsetOfByte(1), buffer);
  run.trap.assign(timeValue, withByte(kTimeLimitField, 1, buffer, timeValue));
  printHeaderLine(run, " time limit", timeValue);
  header.take(run, kCrystalRequirementField.offsetOfByte(0), buffer);
  run.trap.assign(crystalValue, withByte(kCrystalRequirementField, 0, buffer, crystalValue));
  printHeaderLine(run, "crystal req", crystalValue);
  header.take(run, kStartXField.offsetOfByte(0), buffer);
  run.trap.assign(xValue, withByte(kStartXField, 0, buffer, xValue));
  printHeaderLine(run, "start x pos", xValue);
  header.take(run, kStartYField.offsetOfByte(0), buffer);
  run.trap.assign(yValue, withByte(kStartYField, 0, buffer, yValue));
  printHeaderLine(run, "start y pos", yValue);
}

}  // namespace qv
