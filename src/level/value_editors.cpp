#include "level/value_editors.h"

#include <optional>

#include "level/level_record.h"

namespace qv {
namespace {

// The one-byte text of a number rounded to a whole number (ties to even): overflow beyond the
// 16-bit whole numbers, illegalFunctionCall outside 0..255.
Outcome<Text> oneByteText(double value) {
  const Outcome<int> whole = toWhole16(value);
  if (!whole.ok()) {
    return Outcome<Text>::failed(whole.failure);
  }
  return charOfCode(whole.value);
}

// The time limit held by its two bytes: high byte times 256 plus low byte, 0..65535.
Outcome<Real> timeOfBytes(const Text& highText, const Text& lowText) {
  const Outcome<Real> low = byteValue(lowText);
  if (!low.ok()) {
    return low;
  }
  return timeLimitOf(highText, low.value);
}

// Whether the typed number is exactly the whole number that was read back. The comparison is
// exact: a typed fraction was rounded when it was stored, so it never agrees.
Outcome<bool> storedAsTyped(Real typed, Outcome<Real> stored) {
  if (!stored.ok()) {
    return Outcome<bool>::failed(stored.failure);
  }
  return {typed == stored.value};
}

// Starts the change of a field: from here to its last read-back the level file is locked
// against other runs and no signal ends the run between two bytes of the value. Returns
// whether the writes may go ahead; when another run kept the file, nothing is written.
bool beginFieldChange(RunContext& run) { return run.trap(run.files.beginChange(kLevelChannel)); }

// One write step, its failure handed to the trap. Returns whether the read-back can still
// prove the field stored: a file that may only be read refuses every write and stays as it
// was, so the read-back shows what it holds; after any other failed write (a full disk, a
// file replaced under its name) the position may hold nothing at all, or the bytes read back
// are no longer the file's, and they prove nothing.
bool writeField(RunContext& run, const LevelLocation& level, int recordOffset, const Text& bytes) {
  const Failure failure = writeRecordBytes(run, level, recordOffset, bytes);
  run.trap(failure);
  return failure == Failure::none || run.files.refusesWrites(kLevelChannel);
}

// The written bytes are put on the disk before anything is claimed of them. Returns whether
// that worked.
bool flushField(RunContext& run) { return run.trap(run.files.flushChanges(kLevelChannel)); }

void announceSuccess(RunContext& run) {
  run.trap(run.console.setColours(kCyan, std::nullopt));
  run.console.printText("success!", kEndsLine);
  run.trap(run.console.playTone(500, 2));
  run.trap(run.console.playTone(700, 2));
}

// "failed - inserted" directly followed by the value the field now holds in the file.
void printFailedInserted(RunContext& run, Outcome<Real> stored) {
  run.console.printText("failed - inserted", kStaysOnLine);
  if (run.trap(stored.failure)) {
    run.console.printNumber(stored.value, kEndsLine);
  }
}

void announceFailure(RunContext& run, Outcome<Real> stored) {
  run.trap(run.console.setColours(kRed, std::nullopt));
  printFailedInserted(run, stored);
  run.trap(run.console.playTone(300, 2));
  run.trap(run.console.playTone(200, 2));
}

// Every editor leaves colour 7 and one empty line behind it for the next question.
void closeEditor(RunContext& run) {
  run.trap(run.console.setColours(kLightGrey, std::nullopt));
  run.console.printText("", kEndsLine);
}

}  // namespace

void askHeaderChanges(RunContext& run, const LevelLocation& level) {
  Text answer;

  answer = run.console.askText("change time");
  if (answer == "y") {
    editTimeLimit(run, level);
  }
  answer = run.console.askText("change crystal requirement");
  if (answer == "y") {
    editHeaderByte(run, level, "new requirement", kCrystalRequirement);
  }
  answer = run.console.askText("change x start pos");
  if (answer == "y") {
    editHeaderByte(run, level, "new x start", kStartX);
  }
  answer = run.console.askText("change y start pos");
  if (answer == "y") {
    editHeaderByte(run, level, "new y start", kStartY);
  }
}

// A value is stored only when both its bytes fit; it is a success only when both bytes were
// read back and agree with the typed number exactly.
void editTimeLimit(RunContext& run, const LevelLocation& level) {
  Real newTime = 0;
  Real highPart = 0;
  Real lowPart = 0;
  Text highText;
  Text lowText;
  Real checkValue = 0;

  newTime = run.console.askNumber("time");
  highPart = static_cast<Real>(floorOf(static_cast<double>(newTime) / 256));
  lowPart = static_cast<Real>(static_cast<double>(newTime) - static_cast<double>(highPart) * 256);
  // A value outside the field is reported once, at the first part that does not fit, and
  // then nothing of it is written: the time limit is never left half-written.
  bool fits = run.trap.assign(highText, oneByteText(highPart));
  fits = fits && run.trap.assign(lowText, oneByteText(lowPart));
  bool provable = fits && beginFieldChange(run);
  if (provable) {
    provable = writeField(run, level, kTimeLimitLow, lowText);
    provable = writeField(run, level, kTimeLimitHigh, highText) && provable;
    provable = provable && flushField(run);
  }
  const bool lowReadBack = readRecordByte(run, level, kTimeLimitLow, lowText);
  const bool highReadBack = readRecordByte(run, level, kTimeLimitHigh, highText);
  run.files.endChange(kLevelChannel);
  run.trap.assign(checkValue, timeOfBytes(highText, lowText));
  if (provable && lowReadBack && highReadBack && newTime == checkValue) {
    announceSuccess(run);
  } else {
    announceFailure(run, Outcome<Real>{checkValue});
  }
  closeEditor(run);
}

// The same for one byte of the header at the record offset given.
void editHeaderByte(RunContext& run, const LevelLocation& level, const Text& prompt,
                    int recordOffset) {
  Real newValue = 0;
  Text valueText;

  newValue = run.console.askNumber(prompt);
  // A value outside the byte is reported and not written. The text is this edit's own, so a
  // byte typed at an earlier question can never land in this field.
  const bool fits = run.trap.assign(valueText, oneByteText(newValue));
  bool provable = fits && beginFieldChange(run);
  if (provable) {
    provable = writeField(run, level, recordOffset, valueText);
    provable = provable && flushField(run);
  }
  const bool readBack = readRecordByte(run, level, recordOffset, valueText);
  run.files.endChange(kLevelChannel);
  if (provable && readBack && run.trap.goesOnBelow(storedAsTyped(newValue, byteValue(valueText)))) {
    announceSuccess(run);
  } else {
    announceFailure(run, byteValue(valueText));
  }
  closeEditor(run);
}

}  // namespace qv
