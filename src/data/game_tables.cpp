#include "data/game_tables.h"

#include <cstddef>
#include <utility>

#include "base/number_format.h"
#include "base/number_syntax.h"
#include "data/record_layout.h"
#include "files/item_file.h"
#include "files/same_file.h"

namespace qv {
namespace {

constexpr int kFirstUnreadSlot = 62;
constexpr int kFirstUnreadLevel = 99;
// Single-precision reals hold every whole number up to 2^24 exactly.
constexpr double kExactWholeLimit = 16777216;

// Reads the four items of one object record, each stored as soon as it is read, and stops at
// the first item that fails: the items after it are left in the file for the next read.
Failure readObjectRecord(ItemFile& file, ObjectEntry& record) {
  Outcome<Text> name = file.readText();
  if (!name.ok()) {
    return name.failure;
  }
  record.name = std::move(name.value);
  const Outcome<Real> foreground = file.readNumber();
  if (!foreground.ok()) {
    return foreground.failure;
  }
  record.foreground = foreground.value;
  const Outcome<Real> background = file.readNumber();
  if (!background.ok()) {
    return background.failure;
  }
  record.background = background.value;
  Outcome<Text> glyph = file.readText();
  if (!glyph.ok()) {
    return glyph.failure;
  }
  record.glyph = std::move(glyph.value);
  return Failure::none;
}

// Colour numbers are kept as their printed text reads back, seven significant digits.
Outcome<Real> atPrintedPrecision(Real value) { return textToNumber(numberToText(value)); }

std::size_t slotOf(int counter) { return static_cast<std::size_t>(counter); }

// Whether a failed read leaves nothing more to read from the file: the end of the file is
// met again by every further read and reported each time, as is a number too large for a
// real (the items after it are still there); any other failure is the file itself failing
// (an I/O error), which the next read would only report again.
bool stopsTheFile(Failure failure) {
  return failure != Failure::none && failure != Failure::inputPastEndOfFile &&
         failure != Failure::overflow;
}

// A data file saved as UTF-16 is refused at its first read; the caller is told so in words a
// user can act on.
constexpr CallerReason kUtf16Reason{"UTF-16: save it as UTF-8 or ASCII"};

// Reports a failed read of a data file, with that reason where it is the cause, else with the
// system's error kept with the failure.
bool trapRead(ItemFile& file, ErrorTrap& trap, Failure failure) {
  if (failure == Failure::none) {
    return trap(failure);
  }
  return file.isUtf16() ? trap(failure, kUtf16Reason)
                        : trap(FileFailure(failure, file.lastFailure().systemError));
}

}  // namespace

void loadGameTables(RunContext& run, GameTables& tables) {
  ErrorTrap& trap = run.trap;

  int recordCounter = 1;
  {
    // A file that cannot be opened leaves its table empty: reading a file that is not open
    // would only repeat one report per record.
    ItemFile objectFile(run.files);
    const ErrorTrap::FileInUse inUse(trap, kObjectTableFileName);
    bool objectsReadable = trap(objectFile.open(kObjectTableFileName), FileToOpen::dataFile());
    while (objectsReadable && recordCounter < kFirstUnreadSlot) {
      // Each record starts afresh, so a read that fails never carries one object's values
      // into the slots after it.
      ObjectEntry record;
      const Failure readFailure = readObjectRecord(objectFile, record);
      trapRead(objectFile, trap, readFailure);
      objectsReadable = !stopsTheFile(readFailure);
      ObjectEntry& slot = tables.objects[slotOf(recordCounter)];
      slot.name = std::move(record.name);
      trap.assign(slot.foreground, atPrintedPrecision(record.foreground));
      trap.assign(slot.background, atPrintedPrecision(record.background));
      slot.glyph = std::move(record.glyph);
      recordCounter += 1;
    }
  }  // The object table is closed here.

  int levelCounter = 1;
  {
    ItemFile levelFile(run.files);
    const ErrorTrap::FileInUse inUse(trap, kLevelIndexFileName);
    bool levelsReadable = trap(levelFile.open(kLevelIndexFileName), FileToOpen::dataFile());
    while (levelsReadable && levelCounter < kFirstUnreadLevel) {
      // A level whose offset could not be read stays not located rather than taking the
      // previous level's offset, where an edit would change the wrong level.
      Real offset = 0;
      const Outcome<Real> read = levelFile.readNumber();
      if (trapRead(levelFile, trap, read.failure)) {
        offset = read.value;
      }
      levelsReadable = !stopsTheFile(read.failure);
      tables.levels[slotOf(levelCounter)] = offset;
      levelCounter += 1;
    }
  }  // The level index is closed here.
}

Outcome<Real> lookUpLevel(const LevelIndex& levels, double levelNumber) {
  const Outcome<int> whole = toWhole16(levelNumber);
  if (!whole.ok()) {
    return Outcome<Real>::failed(whole.failure);
  }
  if (whole.value < 0 || whole.value >= static_cast<int>(levels.size())) {
    return {0};
  }
  // at(): a bound check above that is off by one throws rather than reading past the table.
  const Real entry = levels.at(static_cast<std::size_t>(whole.value));
  // A negative offset would put the record before the file's first byte, where every read
  // fails and the editors would report writes that never happened. Beyond 2^24 not every
  // position of the record (entry + 1 to entry + 347) is a single-precision number: kept as
  // reals they would round to their neighbours, and a write would land outside the record.
  const bool positionsExact = static_cast<double>(entry) + kRecordLength <= kExactWholeLimit;
  // An entry halfway between two offsets puts every two neighbouring positions on one byte
  // (ties round to even): the time limit's two bytes would be one, and its check would pass.
  const bool positionsApart = static_cast<double>(entry) - floorOf(entry) != 0.5;
  return {entry < 0 || !positionsExact || !positionsApart ? Real{0} : entry};
}

Failure refuseDataFile(const OpenFiles& files, const Text& name) {
  const bool dataFile = mayNameOneFile(files.fileSystem(), name, kObjectTableFileName) ||
                        mayNameOneFile(files.fileSystem(), name, kLevelIndexFileName);
  return dataFile ? Failure::pathFileAccessError : Failure::none;
}

}  // namespace qv
