// File names are texts of PC characters: the file system knows them by their UTF-8, for
// opening, creating, and telling a missing file from a missing directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fault/directory_snapshot.h"
#include "files/byte_file.h"
#include "files/item_file.h"
#include "files/open_files.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using test::TempDir;
using test::WorkingDirectory;

TEST(FileNames, OpenTheFileOfTheUtf8Spelling) {
  TempDir dir;
  WorkingDirectory inside(dir.path());
  dir.write("\u00E9.dat", "\"item\"");
  dir.write("\u00E9.nes", "rom");
  dir.write("\u251C\u2310.nes", "other");  // the glyphs of the bytes of UTF-8 é
  std::filesystem::create_directory(dir.path() / test::pathOfUtf8("\u00E9"));
  OpenFiles files;
  ItemFile items(files);
  ByteFile rom(files);
  ByteFile other(files);

  ASSERT_EQ(Failure::none, items.open("\x82.dat"));
  EXPECT_EQ("item", items.readText().value);
  ASSERT_EQ(Failure::none, rom.open("\x82.nes", kMustExist));
  EXPECT_EQ("rom", rom.readAt(1, 3).value);
  ASSERT_EQ(Failure::none, other.open("\xC3\xA9.nes", kMustExist));
  EXPECT_EQ("other", other.readAt(1, 5).value);
  files.closeAll();

  struct {
    const char* what;
    Text name;
    Failure failure;
  } kMissing[] = {
      {"missing file in a directory that exists", "\x82/x.nes", Failure::fileNotFound},
      {"missing directory", "\x83/x.nes", Failure::pathNotFound},
      {"missing file", "\x83.nes", Failure::fileNotFound},
      // 300 characters are 600 bytes for a POSIX file system and 300 UTF-16 units for
      // Windows', more than a name may have on either (255).
      {"name too long", Text(300, '\x82'), Failure::badFileName},
  };
  const auto before = test::snapshotOf(dir.path());
  for (const auto& c : kMissing) {
    EXPECT_EQ(c.failure, items.open(c.name)) << c.what;
    EXPECT_EQ(c.failure, rom.open(c.name, kMustExist)) << c.what;
  }
  EXPECT_EQ(before, test::snapshotOf(dir.path()));
}

TEST(FileNames, CreateTheFileOfTheUtf8Spelling) {
  TempDir dir;
  WorkingDirectory inside(dir.path());
  OpenFiles files;
  ByteFile dump(files);
  ASSERT_EQ(Failure::none, dump.open("ch\x83teau5.ono", kCreatesMissing));
  ASSERT_EQ(Failure::none, dump.writeAt(1, "dump").failure);
  dump.close();
  EXPECT_EQ((std::map<std::string, std::string>{{"ch\u00E2teau5.ono", "dump"}}),
            test::snapshotOf(dir.path()));
}

}  // namespace
}  // namespace qv
