#include "files/held_file.h"

#include <gtest/gtest.h>

#include <optional>

#include "support/temp_dir.h"

namespace qv {
namespace {

using test::TempDir;

// Each holder has a channel of its own, its file closes with it, and a holder that closed
// early never closes the file of whoever took its number next.
TEST(HeldFiles, OwnTheirChannelAndCloseItOnTheirWayOut) {
  TempDir dir;
  dir.write("a.nes", "AAAA");
  dir.write("b.nes", "BBBB");
  FileChannels files;
  int first = 0;
  {
    const HeldFile a(files);
    const HeldFile b(files);
    first = a.channel();
    ASSERT_NE(0, a.channel());
    ASSERT_NE(a.channel(), b.channel());
    ASSERT_EQ(Failure::none, files.openByteFile(dir.file("a.nes"), a.channel(), kMustExist));
    ASSERT_EQ(Failure::none, files.openByteFile(dir.file("b.nes"), b.channel(), kMustExist));
    EXPECT_EQ("A", files.readBytesAt(a.channel(), 1, 1).value);
    EXPECT_EQ("B", files.readBytesAt(b.channel(), 1, 1).value);
  }
  EXPECT_EQ(Failure::badFileNameOrNumber, files.readBytesAt(first, 1, 1).failure);

  std::optional<HeldFile> next;
  {
    HeldFile early(files);
    ASSERT_EQ(Failure::none, files.openByteFile(dir.file("a.nes"), early.channel(), kMustExist));
    early.close();
    next.emplace(files);
    ASSERT_EQ(Failure::none, files.openByteFile(dir.file("b.nes"), next->channel(), kMustExist));
  }
  EXPECT_EQ("B", files.readBytesAt(next->channel(), 1, 1).value);
}

}  // namespace
}  // namespace qv
