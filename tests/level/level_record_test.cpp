#include "level/level_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "level/level_fixture.h"

namespace qv {
namespace {

using test::LevelRun;

// What the reads of a whole record gave: per record offset whether the read completed and
// the buffer after it, then everything the run printed (the reports).
struct Reads {
  std::vector<bool> completed;
  std::vector<std::string> buffers;
  std::string transcript;
  friend bool operator==(const Reads&, const Reads&) = default;
};

constexpr int kLastOffset = 346;

template <class ReadOne>
Reads readRecord(float recordBase, const std::string& image, ReadOne readOne) {
  LevelRun level;
  level.writeLevel(image);
  level.location.recordBase = recordBase;
  EXPECT_TRUE(level.trap(level.levelFile.open(level.location.levelFileName, kMustExist)));
  Reads reads;
  Text buffer(1, ' ');
  level.run([&](RunContext& run, const LevelLocation& at, ByteFile& file) {
    readOne(run, at, file, buffer, reads);
  });
  reads.transcript = level.console.transcript();
  return reads;
}

// The record read a span at a time gives what reading it a byte at a time gives, where the
// span's one read fits and where a position of it fails or rounds on its own.
TEST(RecordSpan, GivesWhatAReadOfEachByteAloneGives) {
  struct Case {
    const char* why;
    float recordBase;
    int failures;  // reads that fail a byte at a time
  };
  const Case cases[] = {
      {"a whole base inside the file, the end behind it", 101, 0},
      {"a fractional base: each position rounds to even on its own", 40.5F, 0},
      {"positions below 1 fail", -100, 101},
      {"positions beyond 2^31 - 1 fail", 2147483520.0F, kLastOffset - 127},
  };
  std::string image;
  for (int i = 0; i < 300; ++i) {
    image += static_cast<char>(i * 7 + 3);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const Reads byteByByte = readRecord(
        c.recordBase, image,
        [](RunContext& run, const LevelLocation& at, ByteFile& file, Text& buffer, Reads& reads) {
          for (int offset = 0; offset <= kLastOffset; ++offset) {
            reads.completed.push_back(readRecordByte(run, at, file, offset, buffer));
            reads.buffers.push_back(buffer);
          }
        });
    const Reads spans = readRecord(
        c.recordBase, image,
        [](RunContext& run, const LevelLocation& at, ByteFile& file, Text& buffer, Reads& reads) {
          const RecordSpan header(at, file, 0, 14);
          const RecordSpan rest(at, file, 15, kLastOffset);
          for (int offset = 0; offset <= kLastOffset; ++offset) {
            reads.completed.push_back((offset < 15 ? header : rest).take(run, offset, buffer));
            reads.buffers.push_back(buffer);
          }
        });
    EXPECT_EQ(byteByByte, spans);
    EXPECT_EQ(c.failures,
              std::count(byteByByte.completed.begin(), byteByByte.completed.end(), false));
  }
}

}  // namespace
}  // namespace qv
