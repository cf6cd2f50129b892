#include "level/level_record.h"

namespace qv {

double positionOf(const RunState& state, int recordOffset) {
  return static_cast<double>(state.recordBase) + recordOffset;
}

bool readRecordByte(RunContext& run, int recordOffset, Text& buffer) {
  return run.trap.assign(
      buffer, run.files.readBytesAt(kLevelChannel, positionOf(run.state, recordOffset), 1));
}

Failure writeRecordBytes(RunContext& run, int recordOffset, const Text& bytes) {
  return run.files.writeBytesAt(kLevelChannel, positionOf(run.state, recordOffset), bytes);
}

Outcome<Real> byteValue(const Text& buffer) {
  const Outcome<int> code = codeOfFirstChar(buffer);
  if (!code.ok()) {
    return Outcome<Real>::failed(code.failure);
  }
  return {static_cast<Real>(code.value)};
}

}  // namespace qv
