#include "level/level_record.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

namespace qv {
namespace {

// Whether the file positions of the record offsets first..last are the consecutive whole
// numbers from the first one, each a position the file services take: a fractional
// recordBase rounds each position on its own, and a position outside 1..2^31-1 fails alone.
bool consecutivePositions(const LevelLocation& level, int firstOffset, int lastOffset) {
  const double first = positionOf(level, firstOffset);
  const double last = positionOf(level, lastOffset);
  // Testing the first position for a fraction is enough, since the offsets are whole: a recordBase
  // of 100.5 puts offset 15 at 115.5 and is turned down.
  return first == floorOf(first) && first >= 1 &&
         last <= static_cast<double>(std::numeric_limits<std::int32_t>::max());
}

}  // namespace

double positionOf(const LevelLocation& level, int recordOffset) {
  return static_cast<double>(level.recordBase) + recordOffset;
}

bool readRecordByte(RunContext& run, const LevelLocation& level, ByteFile& levelFile,
                    int recordOffset, Text& buffer) {
  return run.trap.assign(buffer, levelFile.readAt(positionOf(level, recordOffset), 1));
}

RecordSpan::RecordSpan(const LevelLocation& level, ByteFile& levelFile, int firstOffset,
                       int lastOffset)
    : firstOffset_(firstOffset) {
  const auto count = static_cast<std::size_t>(lastOffset - firstOffset + 1);
  if (consecutivePositions(level, firstOffset, lastOffset)) {
    Outcome<Text> all = levelFile.readAt(positionOf(level, firstOffset), count);
    if (all.ok()) {
      bytes_ = std::move(all.value);
      return;
    }
  }
  bytes_.assign(count, '\0');
  failures_.assign(count, Failure::none);
  for (std::size_t k = 0; k < count; ++k) {
    const Outcome<Text> one =
        levelFile.readAt(positionOf(level, firstOffset + static_cast<int>(k)), 1);
    failures_[k] = one.failure;
    if (one.ok() && !one.value.empty()) {
      bytes_[k] = one.value[0];
    }
  }
}

bool RecordSpan::take(RunContext& run, int recordOffset, Text& buffer) const {
  const auto k = static_cast<std::size_t>(recordOffset - firstOffset_);
  const Failure failure = failures_.empty() ? Failure::none : failures_.at(k);
  return run.trap.assign(buffer, Outcome<Text>{Text(1, bytes_.at(k)), failure});
}

}  // namespace qv
