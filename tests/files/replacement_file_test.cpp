#include "files/replacement_file.h"

#include <gtest/gtest.h>

#include <string>

#include "fault/directory_snapshot.h"
#include "files/byte_file.h"
#include "files/open_files.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using test::TempDir;

TEST(Replacements, TakeTheNameOnlyWhenPutInPlace) {
  TempDir dir;
  dir.write("castle5.ono", "old dump, longer than the new one");
  OpenFiles files;
  ReplacementFile castle(files);
  ReplacementFile fresh(files);
  ASSERT_EQ(Failure::none, castle.open(dir.file("castle5.ono")));
  ASSERT_EQ(Failure::none, fresh.open(dir.file("new5.ono")));
  ASSERT_EQ(Failure::none, castle.writeAt(1, "new dump"));
  ASSERT_EQ(Failure::none, fresh.writeAt(3, "x"));
  EXPECT_EQ("old dump, longer than the new one", dir.read("castle5.ono"));
  EXPECT_FALSE(dir.exists("new5.ono"));
  EXPECT_EQ(Failure::none, castle.putInPlace());
  EXPECT_EQ(Failure::none, fresh.putInPlace());
  files.closeAll();
  EXPECT_EQ("new dump", dir.read("castle5.ono"));
  EXPECT_EQ(std::string("\0\0x", 3), dir.read("new5.ono"));
  // A replacement closed before it was put in place leaves nothing behind.
  const auto before = test::snapshotOf(dir.path());
  ASSERT_EQ(Failure::none, castle.open(dir.file("castle5.ono")));
  ASSERT_EQ(Failure::none, fresh.open(dir.file("other5.ono")));
  ASSERT_EQ(Failure::none, castle.writeAt(1, "half"));
  files.closeAll();
  EXPECT_EQ(before, test::snapshotOf(dir.path()));
  {
    ReplacementFile scoped(files);
    ASSERT_EQ(Failure::none, scoped.open(dir.file("castle5.ono")));
  }
  EXPECT_EQ(before, test::snapshotOf(dir.path()));
  // A replacement that is not open, or is in place already, has nothing to put in place.
  EXPECT_EQ(Failure::badFileNameOrNumber, castle.putInPlace());
  EXPECT_EQ(Failure::badFileNameOrNumber, castle.open(""));
  ASSERT_EQ(Failure::none, castle.open(dir.file("castle5.ono")));
  EXPECT_EQ(Failure::fileAlreadyOpen, castle.open(dir.file("castle5.ono")));
  ASSERT_EQ(Failure::none, castle.putInPlace());
  EXPECT_EQ(Failure::badFileNameOrNumber, castle.putInPlace());
}

// The identity of a replacement is the file its name held, so that a copy of a file onto
// itself is told.
TEST(Replacements, StandForTheFileTheyReplace) {
  TempDir dir;
  dir.write("castle5.ono", "old dump");
  OpenFiles files;
  ByteFile old(files);
  ReplacementFile dump(files);
  ASSERT_EQ(Failure::none, old.open(dir.file("castle5.ono"), kMustExist));
  ASSERT_EQ(Failure::none, dump.open(dir.file("castle5.ono")));
  ASSERT_TRUE(dump.identity().has_value());
  EXPECT_EQ(old.identity(), dump.identity());
}

}  // namespace
}  // namespace qv
