/*
 * Checks descriptor-level file calls against real files in a temporary directory made anew by each
 * test. A test opens a file, looks at the descriptor through fcntl, a status query or transfers,
 * and closes it with an explicit call. Results carry an errno value, with 0 for success.
 */
#include "platform/file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "support/temp_dir.h"

namespace qv::platform {
namespace {

using test::TempDir;

TEST(FileSystem, OpenedFilesBlockAndStayOutOfChildPrograms) {
  TempDir dir;
  dir.write("rom.nes", "R");
  const OpenedFile opened = openFile(dir.file("rom.nes"), FileAccess::readWrite, false);
  ASSERT_EQ(0, opened.error);
  // The open is made without waiting; reads and writes must wait again, or a slow device
  // would seem to fail.
  EXPECT_EQ(0, fcntl(opened.descriptor, F_GETFL) & O_NONBLOCK);
  EXPECT_NE(0, fcntl(opened.descriptor, F_GETFD) & FD_CLOEXEC);
  closeFile(opened.descriptor);
}

TEST(FileSystem, OpeningAFifoDoesNotWaitForItsOtherEnd) {
  TempDir dir;
  ASSERT_EQ(0, mkfifo(dir.file("fifo").c_str(), 0666));
  // Without a reader a FIFO opened for writing alone would wait for ever.
  EXPECT_EQ(ENXIO, openFile(dir.file("fifo"), FileAccess::writeOnly, false).error);
  const OpenedFile reading = openFile(dir.file("fifo"), FileAccess::readOnly, false);
  ASSERT_EQ(0, reading.error);
  EXPECT_EQ(FileKind::fifo, statusOf(reading.descriptor).kind);
  closeFile(reading.descriptor);
}

TEST(FileSystem, TransfersAtOffsetsAndStopsAtTheEnd) {
  TempDir dir;
  dir.write("data", "0123456789");
  const OpenedFile opened = openFile(dir.file("data"), FileAccess::readWrite, false);
  ASSERT_EQ(0, opened.error);
  char buffer[8] = {};
  // Asks for 8 bytes at zero-based offset 7 of a 10-byte file: only 3 are left, and the short
  // count comes back with error 0.
  const Transfer read = readAt(opened.descriptor, 7, buffer, sizeof buffer);
  EXPECT_EQ(0, read.error);
  EXPECT_EQ(3u, read.count);
  EXPECT_EQ("789", std::string(buffer, read.count));
  const Transfer written = writeAt(opened.descriptor, 12, "ab", 2);
  EXPECT_EQ(0, written.error);
  EXPECT_EQ(2u, written.count);
  closeFile(opened.descriptor);
  // The write at 12 skipped offsets 10 and 11, which read as zero bytes. The explicit length 14
  // keeps the literal from ending at its first NUL.
  EXPECT_EQ(std::string("0123456789\0\0ab", 14), dir.read("data"));
  EXPECT_EQ(ENOENT, statusOfName(dir.file("missing")).error);
  EXPECT_EQ(FileKind::directory, statusOfName(dir.path().string()).kind);
}

}  // namespace
}  // namespace qv::platform
