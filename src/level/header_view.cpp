#include "level/header_view.h"

#include <optional>

#include "base/run_end.h"
#include "level/level_record.h"

namespace qv {
namespace {

// One header line: the label, directly followed by the value in the number format.
void printHeaderLine(RunContext& run, const Text& label, Real value) {
  run.console.printText(label, kStaysOnLine);
  run.console.printNumber(value, kEndsLine);
}

}  // namespace

void showLevelHeader(RunContext& run, const LevelLocation& level, const HeldFile& levelFile) {
  Text buffer;
  Real timeValue = 0;
  Real crystalValue = 0;
  Real xValue = 0;
  Real yValue = 0;

  run.trap(run.console.setColours(kWhite, std::nullopt));
  // A missing file ends the run in the trap itself. A file that is there but cannot be opened
  // leaves nothing to show or edit: after its report the run ends too, rather than printing
  // values that were never read.
  if (!run.trap(run.files.openByteFile(level.levelFileName, levelFile.channel(), kMustExist),
                FileToOpen::levelFile(level.levelFileName))) {
    endRun(run.trap.endStatus());
  }
  // The five header bytes are read at once, before any is shown.
  const RecordSpan header(run, level, levelFile, kTimeLimitLow, kStartY);
  buffer = Text(1, ' ');
  header.take(run, kTimeLimitLow, buffer);
  run.trap.assign(timeValue, byteValue(buffer));
  header.take(run, kTimeLimitHigh, buffer);
  run.trap.assign(timeValue, timeLimitOf(buffer, timeValue));
  printHeaderLine(run, " time limit", timeValue);
  header.take(run, kCrystalRequirement, buffer);
  run.trap.assign(crystalValue, byteValue(buffer));
  printHeaderLine(run, "crystal req", crystalValue);
  header.take(run, kStartX, buffer);
  run.trap.assign(xValue, byteValue(buffer));
  printHeaderLine(run, "start x pos", xValue);
  header.take(run, kStartY, buffer);
  run.trap.assign(yValue, byteValue(buffer));
  printHeaderLine(run, "start y pos", yValue);
}

}  // namespace qv
