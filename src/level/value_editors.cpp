#include "level/value_editors.h"

#include <optional>

#include "base/number_format.h"
#include "level/field_change.h"

namespace qv {
namespace {

// Whether the typed number is exactly the whole number that was read back. The comparison is
// exact: a typed fraction was rounded when it was stored, so it never agrees.
Outcome<bool> storedAsTyped(Real typed, Outcome<Real> stored) {
  if (!stored.ok()) {
    return Outcome<bool>::failed(stored.failure);
  }
  return {typed == stored.value};
}

// The field's own check of the bytes read back: whether they prove the typed number stored,
// given that the change and its read-back went through (proven); shown takes the value to
// print after "failed - inserted".
bool provesTyped(RunContext& run, const HeaderField& field, Real typed, const FieldBytes& bytes,
                 bool proven, Outcome<Real>& shown) {
  if (field.proof == FieldProof::valueThenComparison) {
    // The check value is made whatever happened before, and keeps 0 when it cannot be.
    Real checkValue = 0;
    run.trap.assign(checkValue, valueOf(field, bytes));
    shown = Outcome<Real>{checkValue};
    return proven && typed == checkValue;
  }
  shown = valueOf(field, bytes);
  return proven && run.trap.goesOnBelow(storedAsTyped(typed, shown));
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

void askHeaderChanges(RunContext& run, const LevelLocation& level, ByteFile& levelFile) {
  Text answer;

  answer = run.console.askText("change time");
  if (answer == "y") {
    editHeaderField(run, level, levelFile, kTimeLimitField, "time");
  }
  answer = run.console.askText("change crystal requirement");
  if (answer == "y") {
    editHeaderField(run, level, levelFile, kCrystalRequirementField, "new requirement");
  }
  answer = run.console.askText("change x start pos");
  if (answer == "y") {
    editHeaderField(run, level, levelFile, kStartXField, "new x start");
  }
  answer = run.console.askText("change y start pos");
  if (answer == "y") {
    editHeaderField(run, level, levelFile, kStartYField, "new y start");
  }
}

// A value is stored only when all its bytes fit; it is a success only when every byte was read
// back and the field's check finds the typed number in them. The bytes are this edit's own, so
// a byte typed at an earlier question can never land in this field.
void editHeaderField(RunContext& run, const LevelLocation& level, ByteFile& levelFile,
                     const HeaderField& field, const Text& prompt) {
  Real newValue = 0;
  FieldBytes bytes;
  Outcome<Real> shown;

  newValue = run.console.askNumber(prompt);
  const bool fits = splitIntoBytes(run.trap, field, newValue, bytes);
  const bool proven = changeHeaderField(run, level, levelFile, field, fits, bytes);
  if (provesTyped(run, field, newValue, bytes, proven, shown)) {
    announceSuccess(run);
  } else {
    announceFailure(run, level, shown);
  }
  closeEditor(run);
}

}  // namespace qv
