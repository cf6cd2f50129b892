/*
 * Checks reading and writing a file by byte position, counted from 1, on files in a temporary
 * directory. A ByteFile is built on an OpenFiles and has to be opened before it serves reads,
 * writes or locks. What writeAt puts down is checked either through readAt or by reading the file
 * back from the directory, so both the open view and the stored bytes are covered. Two tests build
 * the OpenFiles on a FaultyFileSystem to bring about a short write and a failing read.
 */
#include "files/byte_file.h"

#include <gtest/gtest.h>

#include <string>

#include "files/open_files.h"
#include "support/faulty_file_system.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using test::FaultyFileSystem;
using test::TempDir;

// A file of five bytes open for byte access.
class ByteAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("rom.nes", "ABCDE");
    // A fatal assertion in SetUp keeps the test body from running, so no test works on a file that
    // failed to open.
    ASSERT_EQ(Failure::none, rom_.open(dir_.file("rom.nes"), kMustExist));
  }

  TempDir dir_;
  // Declared before rom_, which is constructed from it; members are destroyed in reverse order, so
  // it also outlives rom_.
  OpenFiles files_;
  ByteFile rom_{files_};
};

TEST_F(ByteAccess, ReadsZeroBytesBehindTheEnd) {
  // A read gives as many bytes as were asked for: 16 from position 1 are the file's 5 and 11 zero
  // bytes.
  EXPECT_EQ(std::string("ABCDE") + std::string(11, '\0'), rom_.readAt(1, 16).value);
  EXPECT_EQ(std::string(1, '\0'), rom_.readAt(6, 1).value);
  EXPECT_EQ(std::string(3, '\0'), rom_.readAt(1000, 3).value);
  // The largest 32-bit signed position is still accepted, even though the second byte asked for
  // lies beyond it.
  EXPECT_EQ(std::string(2, '\0'), rom_.readAt(2147483647.0, 2).value);
  const Outcome<Text> nothing = rom_.readAt(3, 0);
  EXPECT_TRUE(nothing.ok());
  EXPECT_EQ("", nothing.value);
  EXPECT_EQ("CD", rom_.readAt(3, 2).value);
}

// Positions are rounded to the nearest whole number, halves to the even one: 2.5 reads byte 2
// ("B") and 3.5 reads byte 4 ("D"). The range is checked on the rounded value, so 0.4 becomes 0
// and is refused while 0.6 becomes 1.
TEST_F(ByteAccess, ConvertsPositionsToWholeNumbers) {
  struct {
    double position;
    Failure failure;
    const char* bytes;
  } kCases[] = {
      {0, Failure::badRecordNumber, ""}, {0.4, Failure::badRecordNumber, ""},
      {0.6, Failure::none, "A"},         {-1, Failure::badRecordNumber, ""},
      {2.5, Failure::none, "B"},         {3.5, Failure::none, "D"},
      {3e9, Failure::overflow, ""},      {-3e9, Failure::overflow, ""},
  };
  for (const auto& c : kCases) {
    const Outcome<Text> read = rom_.readAt(c.position, 1);
    EXPECT_EQ(codeOf(c.failure), codeOf(read.failure)) << "read at " << c.position;
    if (read.ok()) {
      EXPECT_EQ(c.bytes, read.value) << "read at " << c.position;
    }
    // Only the refused positions are also written to; a write at an accepted one would change the
    // file that the last check expects untouched.
    if (c.failure != Failure::none) {
      EXPECT_EQ(codeOf(c.failure), codeOf(rom_.writeAt(c.position, "x").failure))
          << "write at " << c.position;
    }
  }
  EXPECT_EQ("ABCDE", dir_.read("rom.nes"));
}

TEST_F(ByteAccess, WritesInPlaceAndLengthensTheFile) {
  EXPECT_EQ(Failure::none, rom_.writeAt(2, "xy").failure);
  // An empty write succeeds and neither changes the byte at its position nor cuts the file there.
  EXPECT_EQ(Failure::none, rom_.writeAt(5, "").failure);
  EXPECT_EQ("AxyDE", dir_.read("rom.nes"));
  EXPECT_EQ(Failure::none, rom_.writeAt(8, "!").failure);
  // The explicit length 8 is needed, since the literal would otherwise end at its first zero byte.
  // Positions 6 and 7, skipped by the write at 8, are filled with zeros.
  EXPECT_EQ(std::string("AxyDE\0\0!", 8), dir_.read("rom.nes"));
}

TEST_F(ByteAccess, SameFileOpenTwiceSeesEveryWrite) {
  ByteFile again(files_);
  ASSERT_EQ(Failure::none, again.open(dir_.file("rom.nes"), kMustExist));
  // Replaces bytes 4 and 5, so the other handle reads "C" and the two new bytes from position 3,
  // with no close or flush in between.
  EXPECT_EQ(Failure::none, rom_.writeAt(4, "\x01\x02").failure);
  EXPECT_EQ("C\x01\x02", again.readAt(3, 3).value);
  EXPECT_EQ(Failure::none, again.writeAt(1, "z").failure);
  EXPECT_EQ("z", rom_.readAt(1, 1).value);
  ASSERT_TRUE(rom_.identity().has_value());
  EXPECT_EQ(rom_.identity(), again.identity());
}

TEST(ByteFiles, WriteBehindTheEndOfAnEmptyFile) {
  TempDir dir;
  dir.write("empty.ono", "");
  OpenFiles files;
  ByteFile dump(files);
  ASSERT_EQ(Failure::none, dump.open(dir.file("empty.ono"), kMustExist));
  EXPECT_EQ(Failure::none, dump.writeAt(10, "Q").failure);
  dump.close();
  EXPECT_EQ(std::string(9, '\0') + "Q", dir.read("empty.ono"));
}

TEST(ByteFiles, OpeningNeverChangesTheFile) {
  TempDir dir;
  dir.write("rom.nes", "keep me");
  OpenFiles files;
  ByteFile rom(files);
  // Permission to create a missing file must not empty one that exists.
  ASSERT_EQ(Failure::none, rom.open(dir.file("rom.nes"), kCreatesMissing));
  rom.close();
  EXPECT_EQ("keep me", dir.read("rom.nes"));
}

TEST(ByteFiles, CreateAMissingFileOnlyWhenAsked) {
  TempDir dir;
  OpenFiles files;
  ByteFile dump(files);
  EXPECT_EQ(Failure::fileNotFound, dump.open(dir.file("new.ono"), kMustExist));
  EXPECT_FALSE(dir.exists("new.ono"));
  // The same object can be opened after a failed open.
  ASSERT_EQ(Failure::none, dump.open(dir.file("new.ono"), kCreatesMissing));
  dump.close();
  EXPECT_TRUE(dir.exists("new.ono"));
  EXPECT_EQ("", dir.read("new.ono"));
}

// A file that is not open is code 52 for every use; an open one is not opened again over
// itself (55) and keeps serving its own file.
TEST(ByteFiles, RefuseMisuse) {
  TempDir dir;
  dir.write("a.nes", "AB");
  dir.write("b.nes", "CD");
  OpenFiles files;
  ByteFile file(files);
  EXPECT_EQ(Failure::badFileNameOrNumber, file.open("", kCreatesMissing));
  EXPECT_EQ(Failure::badFileNameOrNumber, file.readAt(1, 1).failure);
  EXPECT_EQ(Failure::badFileNameOrNumber, file.writeAt(1, "x").failure);
  // Position 0 is invalid too, but the file not being open is reported first.
  EXPECT_EQ(Failure::badFileNameOrNumber, file.writeAt(0, "x").failure);
  EXPECT_EQ(Failure::badFileNameOrNumber, ByteFile::Change(file).begun());
  EXPECT_EQ(Failure::badFileNameOrNumber, ByteFile::SharedRead(file).begun());
  EXPECT_FALSE(file.identity().has_value());
  ASSERT_EQ(Failure::none, file.open(dir.file("a.nes"), kMustExist));
  EXPECT_EQ(Failure::fileAlreadyOpen, file.open(dir.file("b.nes"), kMustExist));
  EXPECT_EQ("AB", file.readAt(1, 2).value);
  file.close();
  // A second close does no harm.
  file.close();
  EXPECT_EQ(Failure::badFileNameOrNumber, file.readAt(1, 1).failure);
  EXPECT_EQ("AB", dir.read("a.nes"));
}

// A write the file takes only in part, without an error, is a full disk; the count says how
// far it went.
TEST(ByteFiles, AShortWriteIsAFullDisk) {
  TempDir dir;
  dir.write("rom.nes", "ABCD");
  FaultyFileSystem faulty({FaultyFileSystem::shortened(platform::FileCall::write, 1, 1, 0)});
  OpenFiles files(faulty);
  ByteFile rom(files);
  ASSERT_EQ(Failure::none, rom.open(dir.file("rom.nes"), kMustExist));
  const Written written = rom.writeAt(2, "xy");
  EXPECT_EQ(Failure::diskFull, written.failure);
  EXPECT_EQ(1u, written.count);
  rom.close();
  // Only "x" arrived, at position 2; the byte at 3 keeps its old "C".
  EXPECT_EQ("AxCD", dir.read("rom.nes"));
}

// A change holds the exclusive lock, a read the shared one; each gives it back as it ends, so
// that the next may take it.
TEST(ByteFiles, ChangesAndReadsTakeTheLockInTurn) {
  TempDir dir;
  dir.write("rom.nes", "ABCD");
  OpenFiles files;
  ByteFile rom(files);
  ASSERT_EQ(Failure::none, rom.open(dir.file("rom.nes"), kMustExist));
  for (int turn = 0; turn < 2; ++turn) {
    {
      // The inner block ends the change, and with it the exclusive lock, before the shared read
      // begins. The second turn shows that the read gave its lock back as well.
      ByteFile::Change change(rom);
      EXPECT_EQ(Failure::none, change.begun());
      EXPECT_EQ(Failure::none, rom.writeAt(1, turn == 0 ? "x" : "y").failure);
      EXPECT_EQ(Failure::none, change.flush());
    }
    const ByteFile::SharedRead reading(rom);
    EXPECT_EQ(Failure::none, reading.begun());
    EXPECT_EQ(turn == 0 ? "x" : "y", rom.readAt(1, 1).value);
  }
}

// A failure keeps the system's error that caused it, for whoever reports it.
TEST(ByteFiles, KeepTheSystemsErrorWithAFailure) {
  TempDir dir;
  dir.write("rom.nes", "ABCD");
  const int kSomeError = 5;
  FaultyFileSystem faulty({FaultyFileSystem::failure(platform::FileCall::read, 1, kSomeError)});
  OpenFiles files(faulty);
  ByteFile rom(files);
  const FileFailure missing = rom.open(dir.file("missing.nes"), kMustExist);
  EXPECT_EQ(Failure::fileNotFound, missing.failure);
  // The number differs between systems, so only its presence is checked.
  EXPECT_NE(0, missing.systemError);
  EXPECT_EQ(missing.systemError, rom.lastFailure().systemError);
  ASSERT_EQ(Failure::none, rom.open(dir.file("rom.nes"), kMustExist));
  EXPECT_FALSE(rom.readAt(1, 1).ok());
  EXPECT_EQ(kSomeError, rom.lastFailure().systemError);
  // The layer's own refusals have no system error behind them.
  EXPECT_EQ(Failure::badRecordNumber, rom.readAt(0, 1).failure);
  EXPECT_EQ(FileFailure(Failure::badRecordNumber, 0).systemError, rom.lastFailure().systemError);
}

}  // namespace
}  // namespace qv
