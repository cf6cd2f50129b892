#include "level/field_change.h"

#include <cstddef>
#include <optional>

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

// Steps 3 to 5: returns whether the field went in, or stayed as a file that refuses writes
// keeps it.
bool writeWhole(RunContext& run, const LevelLocation& level, ByteFile& levelFile,
                ByteFile::Change& change, const HeaderField& field, const Text& bytes) {
  const double position = positionOf(level, field.recordOffset);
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
