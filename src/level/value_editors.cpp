#include "level/value_editors.h"

#include <cstddef>
#include <optional>

#include "base/number_format.h"
#include "files/change_guard.h"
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

// The change of a field: from here to its last read-back the level file is locked against
// other runs and no signal ends the run between its write and its undo. Returns whether the
// writes may go ahead; when another run kept the file, nothing is written.
bool beginFieldChange(RunContext& run, const HeldFile& levelFile,
                      std::optional<ChangeGuard>& change) {
  change.emplace(run.files, levelFile.channel());
  return run.trap(change->begun());
}

// Puts back the first count bytes the field held before its change, on the disk; a failure is
// reported, and the read-back then shows what the file holds.
void undoField(RunContext& run, const LevelLocation& level, const HeldFile& levelFile,
               ChangeGuard& change, int recordOffset, const Text& before, std::size_t count) {
  if (count == 0) {
    return;
  }
  Failure undone = writeRecordBytes(run, level, levelFile, recordOffset, before.substr(0, count));
  if (undone == Failure::none) {
    undone = change.flush();
  }
  run.trap(undone);
}

// Writes the field's new bytes with one write and puts them on the disk, so that the field
// holds its old value or its new one, never a mix of both. Returns whether the read-back can
// prove the field stored:
// 1. The bytes the field holds are read first; without them nothing is written.
// 2. Everything printed so far is written out: output that cannot be written ends the run
//    before the change.
// 3. The new bytes go in with one write, then onto the disk.
// 4. A failure of either is reported, once. A file that may only be read refuses every write
//    and stays as it was, so the read-back shows what it holds; after any other failure the
//    bytes that went in are put back (a failed undo is reported too), and nothing is proven.
bool changeField(RunContext& run, const LevelLocation& level, const HeldFile& levelFile,
                 ChangeGuard& change, int recordOffset, const Text& bytes) {
  Text before;
  if (!run.trap.assign(before,
                       run.files.readBytesAt(levelFile.channel(), positionOf(level, recordOffset),
                                             bytes.size()))) {
    return false;
  }
  run.console.writeOut();
  const Written written =
      run.files.writeCountedAt(levelFile.channel(), positionOf(level, recordOffset), bytes);
  const Failure failure = written.failure != Failure::none ? written.failure : change.flush();
  if (!run.trap(failure)) {
    if (run.files.refusesWrites(levelFile.channel())) {
      return true;
    }
    const std::size_t changed = written.failure == Failure::none ? bytes.size() : written.count;
    undoField(run, level, levelFile, change, recordOffset, before, changed);
    return false;
  }
  return true;
}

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

// The caller is told too: the field does not hold the typed value.
void announceFailure(RunContext& run, const LevelLocation& level, Outcome<Real> stored) {
  run.trap(run.console.setColours(kRed, std::nullopt));
  printFailedInserted(run, stored);
  run.trap.noteFailure(level.levelFileName,
                       "failed - inserted" + (stored.ok() ? numberToText(stored.value) : Text()));
  run.trap(run.console.playTone(300, 2));
  run.trap(run.console.playTone(200, 2));
}

// Every editor leaves colour 7 and one empty line behind it for the next question.
void closeEditor(RunContext& run) {
  run.trap(run.console.setColours(kLightGrey, std::nullopt));
  run.console.printText("", kEndsLine);
}

}  // namespace

void askHeaderChanges(RunContext& run, const LevelLocation& level, const HeldFile& levelFile) {
  Text answer;

  answer = run.console.askText("change time");
  if (answer == "y") {
    editTimeLimit(run, level, levelFile);
  }
  answer = run.console.askText("change crystal requirement");
  if (answer == "y") {
    editHeaderByte(run, level, levelFile, "new requirement", kCrystalRequirement);
  }
  answer = run.console.askText("change x start pos");
  if (answer == "y") {
    editHeaderByte(run, level, levelFile, "new x start", kStartX);
  }
  answer = run.console.askText("change y start pos");
  if (answer == "y") {
    editHeaderByte(run, level, levelFile, "new y start", kStartY);
  }
}

// A value is stored only when both its bytes fit; it is a success only when both bytes were
// read back and agree with the typed number exactly.
void editTimeLimit(RunContext& run, const LevelLocation& level, const HeldFile& levelFile) {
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
  bool provable = false;
  bool lowReadBack = false;
  bool highReadBack = false;
  {
    std::optional<ChangeGuard> change;
    // Low byte first, as the record stores them: both in one write.
    provable = fits && beginFieldChange(run, levelFile, change) &&
               changeField(run, level, levelFile, *change, kTimeLimitLow, lowText + highText);
    lowReadBack = readRecordByte(run, level, levelFile, kTimeLimitLow, lowText);
    highReadBack = readRecordByte(run, level, levelFile, kTimeLimitHigh, highText);
  }
  run.trap.assign(checkValue, timeOfBytes(highText, lowText));
  if (provable && lowReadBack && highReadBack && newTime == checkValue) {
    announceSuccess(run);
  } else {
    announceFailure(run, level, Outcome<Real>{checkValue});
  }
  closeEditor(run);
}

// The same for one byte of the header at the record offset given.
void editHeaderByte(RunContext& run, const LevelLocation& level, const HeldFile& levelFile,
                    const Text& prompt, int recordOffset) {
  Real newValue = 0;
  Text valueText;

  newValue = run.console.askNumber(prompt);
  // A value outside the byte is reported and not written. The text is this edit's own, so a
  // byte typed at an earlier question can never land in this field.
  const bool fits = run.trap.assign(valueText, oneByteText(newValue));
  bool provable = false;
  bool readBack = false;
  {
    std::optional<ChangeGuard> change;
    provable = fits && beginFieldChange(run, levelFile, change) &&
               changeField(run, level, levelFile, *change, recordOffset, valueText);
    readBack = readRecordByte(run, level, levelFile, recordOffset, valueText);
  }
  if (provable && readBack && run.trap.goesOnBelow(storedAsTyped(newValue, byteValue(valueText)))) {
    announceSuccess(run);
  } else {
    announceFailure(run, level, byteValue(valueText));
  }
  closeEditor(run);
}

}  // namespace qv
