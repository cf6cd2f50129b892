// File names are texts of PC characters: the file system knows them by their UTF-8, for
// opening, creating, and telling a missing file from a missing directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fault/directory_snapshot.h"
#include "files/file_channels.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using test::TempDir;
using test::WorkingDirectory;

TEST(FileChannelNames, OpenTheFileOfTheUtf8Spelling) {
  TempDir dir;
  WorkingDirectory inside(dir.path());
  dir.write("\u00E9.dat", "\"item\"");
  dir.write("\u00E9.nes", "rom");
  dir.write("\u251C\u2310.nes", "other");  // the glyphs of the bytes of UTF-8 é
  std::filesystem::create_directory(dir.path() / test::pathOfUtf8("\u00E9"));
  FileChannels files;

  ASSERT_EQ(Failure::none, files.openItemFile("\x82.dat", 1));
  EXPECT_EQ("item", files.readTextItem(1).value);
  ASSERT_EQ(Failure::none, files.openByteFile("\x82.nes", 2, kMustExist));
  EXPECT_EQ("rom", files.readBytesAt(2, 1, 3).value);
  ASSERT_EQ(Failure::none, files.openByteFile("\xC3\xA9.nes", 3, kMustExist));
  EXPECT_EQ("other", files.readBytesAt(3, 1, 5).value);
  files.closeAllFiles();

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
    EXPECT_EQ(c.failure, files.openItemFile(c.name, 1)) << c.what;
    EXPECT_EQ(c.failure, files.openByteFile(c.name, 1, kMustExist)) << c.what;
  }
  EXPECT_EQ(before, test::snapshotOf(dir.path()));
}

TEST(FileChannelNames, CreateTheFileOfTheUtf8Spelling) {
  TempDir dir;
  WorkingDirectory inside(dir.path());
  FileChannels files;
  ASSERT_EQ(Failure::none, files.openByteFile("ch\x83teau5.ono", 1, kCreatesMissing));
  ASSERT_EQ(Failure::none, files.writeBytesAt(1, 1, "dump"));
  files.closeAllFiles();
  EXPECT_EQ((std::map<std::string, std::string>{{"ch\u00E2teau5.ono", "dump"}}),
            test::snapshotOf(dir.path()));
}

}  // namespace
}  // namespace qv
