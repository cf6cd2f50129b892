#include "files/file_witness.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "files/byte_file.h"
#include "files/open_files.h"
#include "files/replacement_file.h"
#include "support/faulty_file_system.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using test::FaultyFileSystem;
using test::TempDir;

// A system that refuses every access but reading, as a file of mode 0444 is refused to anyone
// but root: the write through the read-only descriptor then fails with EBADF.
class ReadOnlyFiles : public platform::FileSystem {
 public:
  platform::OpenedFile open(const std::string& name, platform::FileAccess access,
                            platform::MissingFile missing, platform::SymbolicLinks links) override {
    if (access != platform::FileAccess::readOnly) {
      return {-1, EACCES};
    }
    return platform::FileSystem::open(name, access, missing, links);
  }
};

// The name and the reason a failure is told with are those of the failing step's last call.
TEST(FileWitness, KeepsTheLastCallThatNamedAFileWithItsError) {
  TempDir dir;
  dir.write("rom.nes", std::string(64, 'r'));
  FaultyFileSystem failingWrites({FaultyFileSystem::failure(platform::FileCall::write, 1, ENOSPC)});
  FileWitness witness(failingWrites);
  OpenFiles files(witness);
  ByteFile rom(files);
  FileCallSeen seen;
  EXPECT_FALSE(witness.take(seen)) << "nothing seen yet";

  ASSERT_EQ(Failure::none, rom.open(dir.file("rom.nes"), kMustExist));
  ASSERT_TRUE(witness.take(seen));
  EXPECT_EQ(dir.file("rom.nes"), seen.name);
  EXPECT_EQ(0, seen.error);
  EXPECT_FALSE(witness.take(seen)) << "a take forgets what it gave";

  EXPECT_EQ(Failure::diskFull, rom.writeAt(1, "x").failure);
  ASSERT_TRUE(witness.take(seen));
  EXPECT_EQ(dir.file("rom.nes"), seen.name);
  EXPECT_EQ(ENOSPC, seen.error);

  // A missing file is seen by the name it was asked for, not by the directory the file layer
  // then looks up to tell a missing file from a missing directory.
  ByteFile none(files);
  EXPECT_EQ(Failure::fileNotFound, none.open(dir.file("none.nes"), kMustExist));
  ASSERT_TRUE(witness.take(seen));
  EXPECT_EQ(dir.file("none.nes"), seen.name);
  EXPECT_EQ(ENOENT, seen.error);
}

// A file that could only be opened for reading refuses writes for the reason its open for
// writing was refused, not for the descriptor's.
TEST(FileWitness, AWriteToAFileOpenedForReadingGivesTheRefusalOfItsOpen) {
  TempDir dir;
  dir.write("rom.nes", std::string(64, 'r'));
  ReadOnlyFiles readOnly;
  FileWitness witness(readOnly);
  OpenFiles files(witness);
  ByteFile rom(files);
  ASSERT_EQ(Failure::none, rom.open(dir.file("rom.nes"), kMustExist));
  ASSERT_TRUE(rom.refusesWrites());
  FileCallSeen seen;
  (void)witness.take(seen);
  EXPECT_NE(Failure::none, rom.writeAt(1, "x").failure);
  ASSERT_TRUE(witness.take(seen));
  EXPECT_EQ(dir.file("rom.nes"), seen.name);
  EXPECT_EQ(EACCES, seen.error);
}

// A dump is written into a file of its own beside its name: the failure is told by the name.
TEST(FileWitness, NamesAReplacementByTheNameItIsToTake) {
  TempDir dir;
  FaultyFileSystem failingFlush({FaultyFileSystem::failure(platform::FileCall::flushFile, 1, EIO)});
  FileWitness witness(failingFlush);
  OpenFiles files(witness);
  ReplacementFile dump(files);
  ASSERT_EQ(Failure::none, dump.open(dir.file("castle5.ono")));
  ASSERT_EQ(Failure::none, dump.writeAt(1, "dump"));
  EXPECT_NE(Failure::none, dump.putInPlace());
  FileCallSeen seen;
  ASSERT_TRUE(witness.take(seen));
  EXPECT_EQ(dir.file("castle5.ono"), seen.name);
  EXPECT_EQ(EIO, seen.error);
}

}  // namespace
}  // namespace qv
