#include "files/open_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include "files/byte_file.h"
#include "files/item_file.h"
#include "files/replacement_file.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using test::TempDir;

// Each file closes with its holder; an end of the run that does not unwind closes every file
// still open, and a new dump not yet in place goes with it. A closed file may be opened again.
TEST(OpenFiles, EveryFileClosesWithItsHolderOrWithAllTheOthers) {
  TempDir dir;
  dir.write("a.nes", "AAAA");
  dir.write("b.dat", "b1,b2");
  OpenFiles files;
  {
    ByteFile a(files);
    ASSERT_EQ(Failure::none, a.open(dir.file("a.nes"), kMustExist));
    EXPECT_EQ(1u, files.count());
  }
  EXPECT_EQ(0u, files.count());

  ByteFile a(files);
  ItemFile b(files);
  ReplacementFile dump(files);
  ASSERT_EQ(Failure::none, a.open(dir.file("a.nes"), kMustExist));
  ASSERT_EQ(Failure::none, b.open(dir.file("b.dat")));
  ASSERT_EQ(Failure::none, dump.open(dir.file("castle5.ono")));
  ASSERT_EQ(Failure::none, dump.writeAt(1, "half"));
  EXPECT_EQ(3u, files.count());
  files.closeAll();
  EXPECT_EQ(0u, files.count());
  EXPECT_FALSE(a.isOpen() || b.isOpen() || dump.isOpen());
  EXPECT_EQ(2, std::distance(std::filesystem::directory_iterator(dir.path()),
                             std::filesystem::directory_iterator{}));
  files.closeAll();

  // Closed, each refuses its use as a file that is not open, and may be opened again.
  EXPECT_EQ(Failure::badFileNameOrNumber, a.readAt(1, 1).failure);
  EXPECT_EQ(Failure::badFileNameOrNumber, b.readText().failure);
  EXPECT_EQ(Failure::badFileNameOrNumber, dump.putInPlace());
  ASSERT_EQ(Failure::none, b.open(dir.file("b.dat")));
  EXPECT_EQ("b1", b.readText().value);
}

}  // namespace
}  // namespace qv
