#include "level/header_view.h"

#include <optional>

#include "base/run_end.h"
#include "level/level_record.h"

namespace qv {
namespace {

// The time limit is stored low byte first: the high byte's code times 256 plus the low part
// already taken.
Outcome<Real> withHighByte(const Text& buffer, Real lowPart) {
  const Outcome<Real> high = byteValue(buffer);
  if (!high.ok()) {
    return high;
  }
  return {static_cast<Real>(static_cast<double>(high.value) * 256 + lowPart)};
}

// One header line: the label, directly followed by the value in the number format.
void printHeaderLine(RunContext& run, const Text& label, Real value) {
  run.console.printText(label, kStaysOnLine);
  run.console.printNumber(value, kEndsLine);
}

}  // namespace

void showLevelHeader(RunContext& run) {
  Text buffer;
  Real timeValue = 0;
  Real crystalValue = 0;
  Real xValue = 0;
  Real yValue = 0;

  run.trap(run.console.setColours(kWhite, std::nullopt));
  // A missing file ends the run in the trap itself. A file that is there but cannot be opened
  // leaves nothing to show or edit: after its report the run ends too, rather than printing
  // values that were never read.
  if (!run.trap(run.files.openByteFile(run.state.levelFileName, kLevelChannel, kMustExist))) {
    endRun();
  }
  buffer = Text(1, ' ');
  readRecordByte(run, kTimeLimitLow, buffer);
  run.trap.assign(timeValue, byteValue(buffer));
  readRecordByte(run, kTimeLimitHigh, buffer);
  run.trap.assign(timeValue, withHighByte(buffer, timeValue));
  printHeaderLine(run, " time limit", timeValue);
  readRecordByte(run, kCrystalRequirement, buffer);
  run.trap.assign(crystalValue, byteValue(buffer));
  printHeaderLine(run, "crystal req", crystalValue);
  readRecordByte(run, kStartX, buffer);
  run.trap.assign(xValue, byteValue(buffer));
  printHeaderLine(run, "start x pos", xValue);
  readRecordByte(run, kStartY, buffer);
  run.trap.assign(yValue, byteValue(buffer));
  printHeaderLine(run, "start y pos", yValue);
}

}  // namespace qv
