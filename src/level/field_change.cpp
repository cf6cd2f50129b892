#include "level/field_change.h"

#include <cstddef>
#include <optional>

#include "data/record_layout.h"
#include "level/level_record.h"

namespace qv {
namespace {

// Takes the lock for the change: returns whether the writes may go ahead.
bool beginChange(RunContext& run, ByteFile& levelFile, std::optional<ByteFile::Change>& change) {
  change.emplace(levelFile);
  return run.trap(change->begun());
}

// Puts back the first count bytes the field held before its change, on the disk; a failure is
// reported, and the read-back then shows what the file holds.
void undoChange(RunContext& run, const LevelLocation& level, ByteFile& levelFile,
                ByteFile::Change& change, const HeaderField& field, const Text& before,
                std::size_t count) {
  if (count == 0) {
    return;
  }
  Failure undone =
      levelFile.writeAt(positionOf(level, field.recordOffset), before.substr(0, count)).failure;
  if (undone == Failure::none) {
    undone = change.flush();
  }
  run.trap(undone);
}

// Step 3: whether the field's bytes may be written where the record is, as the file stands
// now: within a ROM image's end, or into a dump that still starts with its signature.
FileFailure fieldInPlace(const LevelLocation& level, ByteFile& levelFile, double position,
                         std::size_t count) {
  if (level.kind == LevelFileKind::dump) {
    const Outcome<Text> signature = levelFile.readAt(1, kDumpSignature.size());
    if (!signature.ok()) {
      return levelFile.lastFailure();
    }
    return signature.value == kDumpSignature ? Failure::none : Failure::badRecordNumber;
  }
  const Outcome<std::uint64_t> size = levelFile.size();
  if (!size.ok()) {
    return levelFile.lastFailure();
  }
  const double lastPosition = position + static_cast<double>(count) - 1;
  return lastPosition <= static_cast<double>(size.value) ? Failure::none : Failure::badRecordNumber;
}

// Steps 3 to 6: returns whether the field went in, or stayed as a file that refuses writes
// keeps it.
bool writeWhole(RunContext& run, const LevelLocation& level, ByteFile& levelFile,
                ByteFile::Change& change, const HeaderField& field, const Text& bytes) {
  const double position = positionOf(level, field.recordOffset);
  if (!run.trap(fieldInPlace(level, levelFile, position, bytes.size()))) {
    return false;
  }
  Text before;
  if (!run.trap.assign(before, levelFile.readAt(position, bytes.size()))) {
    return false;
  }
  run.console.writeOut();
  const Written written = levelFile.writeAt(position, bytes);
  const Failure failure = written.failure != Failure::none ? written.failure : change.flush();
  if (!run.trap(failure)) {
    if (levelFile.refusesWrites()) {
      return true;
    }
    const std::size_t changed = written.failure == Failure::none ? bytes.size() : written.count;
    undoChange(run, level, levelFile, change, field, before, changed);
    return false;
  }
  return true;
}

}  // namespace

bool changeHeaderField(RunContext& run, const LevelLocation& level, ByteFile& levelFile,
                       const HeaderField& field, bool fits, FieldBytes& bytes) {
  bool provable = false;
  bool readBack = true;
  {
    std::optional<ByteFile::Change> change;
    provable = fits && beginChange(run, levelFile, change) &&
               writeWhole(run, level, levelFile, *change, field, recordTextOf(field, bytes));
    for (int k = 0; k < field.width; ++k) {
      const bool byteReadBack = readRecordByte(run, level, levelFile, field.offsetOfByte(k),
                                               bytes[static_cast<std::size_t>(k)]);
      readBack = readBack && byteReadBack;
    }
  }
  return provable && readBack;
}

}  // namespace qv
