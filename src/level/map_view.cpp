#include "level/map_view.h"

#include <cstddef>
#include <optional>

#include "base/run_end.h"
#include "level/level_record.h"

namespace qv {
namespace {

// A field of the object slot that the buffer's byte names. A byte of 63 or more names no
// slot of the table and draws like an empty slot: no glyph, colour 0 on 0.
template <class T>
Outcome<T> slotField(const ObjectTable& objects, const Text& buffer, T ObjectEntry::*field) {
  static const ObjectEntry kEmptySlot{};
  const Outcome<int> slot = codeOfFirstChar(buffer);
  if (!slot.ok()) {
    return Outcome<T>::failed(slot.failure);
  }
  const auto index = static_cast<std::size_t>(slot.value);
  const ObjectEntry& entry = index < objects.size() ? objects[index] : kEmptySlot;
  return {entry.*field};
}

// Both colours of a cell, each rounded to a whole number, set together: when either does not
// convert or lies outside its range, neither colour changes.
Failure setCellColours(Console& console, Real foregroundValue, Real backgroundValue) {
  const Outcome<int> foreground = toWhole16(foregroundValue);
  if (!foreground.ok()) {
    return foreground.failure;
  }
  const Outcome<int> background = toWhole16(backgroundValue);
  if (!background.ok()) {
    return background.failure;
  }
  return console.setColours(foreground.value, background.value);
}

}  // namespace

void drawLevelMap(RunContext& run, const LevelLocation& level, const ObjectTable& objects,
                  ByteFile& levelFile) {
  Text buffer;
  Real foregroundValue = 0;
  Real backgroundValue = 0;
  Text glyph;

  // Each cell's position is formed afresh from recordBase and its record offset: a position
  // kept as a real and advanced by 1 would stop advancing at 2^24.
  const RecordSpan cells(level, levelFile, kMapLead, kMapLast);
  for (int recordOffset = kMapLead; recordOffset <= kMapLast; ++recordOffset) {
    buffer = Text(1, ' ');
    cells.take(run, recordOffset, buffer);
    run.trap.assign(foregroundValue, slotField(objects, buffer, &ObjectEntry::foreground));
    run.trap.assign(backgroundValue, slotField(objects, buffer, &ObjectEntry::background));
    run.trap.assign(glyph, slotField(objects, buffer, &ObjectEntry::glyph));
    run.trap(setCellColours(run.console, foregroundValue, backgroundValue));
    run.console.printInField(glyph, 2);
    run.trap(run.console.setColours(kBlack, kBlack));
    if ((recordOffset - kMapLead) % kMapColumns == 0) {
      run.console.printText("", kEndsLine);
    }
  }
  // The level file is the only file open by now. The run's end does not unwind to its holder,
  // so it is closed here, before the end.
  levelFile.close();
  endRun(run.trap.endStatus());
}

}  // namespace qv
