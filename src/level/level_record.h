#pragma once

#include <vector>

#include "base/failure.h"
#include "base/texts.h"
#include "data/record_layout.h"
#include "files/byte_file.h"
#include "steps/level_location.h"
#include "steps/run_context.h"

namespace qv {

// The file position of a record offset, worked out exactly: recordBase as stored plus the
// offset, in double, rounded only by the file services.
double positionOf(const LevelLocation& level, int recordOffset);

// The reads below go to the level file levelFile holds open: the editor holds it
// (runLevelEditor), the header view opens it, and every stage works through it.

// Reads the byte at a record offset of the level file into the one-byte buffer. A failing
// read is reported and leaves the buffer as it was; returns whether the read completed.
bool readRecordByte(RunContext& run, const LevelLocation& level, ByteFile& levelFile,
                    int recordOffset, Text& buffer);
// The bytes at the record offsets first..last of the level file, each as a read of that byte
// alone gives it: the byte (a zero byte behind the end of the file), or the failure of that
// read. They are read with one call when the offsets lie at consecutive positions the file
// services take, and a byte at a time otherwise, or when the one call fails.
class RecordSpan {
 public:
  RecordSpan(const LevelLocation& level, ByteFile& levelFile, int firstOffset, int lastOffset);
  // Takes the byte at a record offset into the one-byte buffer as readRecordByte reads it: a
  // failed read is reported and leaves the buffer as it was; returns whether it completed.
  bool take(RunContext& run, int recordOffset, Text& buffer) const;

 private:
  int firstOffset_;
  Text bytes_;                     // one for each offset
  std::vector<Failure> failures_;  // one for each offset when read a byte at a time, else none
};

}  // namespace qv
