// Writes that the file system cannot take: a full disk of its own (a small tmpfs, mounted
// for the test), and a dump name that leads to /dev/full. Each write is reported with its code and
// nothing claims a success the file does not hold.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "fault/directory_snapshot.h"
#include "support/pipe_run.h"
#include "support/workspace.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// A tmpfs of 64 KiB mounted on a directory of its own for the life of the object; mounting
// needs root (CI runs as root).
class SmallFileSystem {
 public:
  SmallFileSystem() : mountPoint_(dir_.path() / "disk") {
    fs::create_directory(mountPoint_);
    if (mount("qvedit-test", mountPoint_.c_str(), "tmpfs", 0, "size=64k") != 0) {
      whyNot_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    }
  }
  ~SmallFileSystem() {
    if (whyNot_.empty()) {
      umount2(mountPoint_.c_str(), MNT_DETACH);
    }
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  const std::string& whyNot() const { return whyNot_; }
  const fs::path& path() const { return mountPoint_; }

  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(mountPoint_ / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << name;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(mountPoint_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Takes every block that is left.
  void fill() const {
    std::ofstream out(mountPoint_ / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    while (out.write(block.data(), static_cast<std::streamsize>(block.size()))) {
      out.flush();
    }
  }

 private:
  TempDir dir_;
  fs::path mountPoint_;
  std::string whyNot_;
};

// The workspace's files on the small disk; level 1's record lies far behind the end of the
// ROM image, level 2's inside it.
constexpr std::size_t kBehindTheEnd = 200000;

void writeWorkspace(const SmallFileSystem& disk, const Workspace& ws) {
  std::vector<std::string> offsets = ws.levelOffsets;
  offsets[0] = std::to_string(kBehindTheEnd);
  disk.write(kObjectTableName, ws.objectTableBytes());
  disk.write(kLevelIndexName, levelIndexFile(offsets));
  disk.write(kDefaultRomName, ws.rom.bytes());
}

std::size_t countOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

TEST(FullDisk, AHeaderWrittenBehindTheEndIsReportedWith61AndNeverASuccess) {
  SmallFileSystem disk;
  if (!disk.whyNot().empty()) {
    GTEST_SKIP() << disk.whyNot();
  }
  Workspace ws;
  writeWorkspace(disk, ws);
  disk.fill();
  // Behind the end the header reads as zero bytes, so typing 0 would agree with the read-back
  // although nothing could be written.
  const PipeRunResult run = runPiped(disk.path(), "r\n\n1\ny\n0\ny\n0\ny\n0\ny\n0\n");
  EXPECT_EQ(0, run.exitStatus);
  EXPECT_EQ(5U, countOf(run.output, "ERROR CODE 61 \n")) << run.output;  // two for the time
  EXPECT_EQ(4U, countOf(run.output, "failed - inserted 0 \n")) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find("success!")) << run.output;
  EXPECT_EQ(ws.rom.bytes(), disk.read(kDefaultRomName));
}

TEST(FullDisk, AHeaderInsideTheImageIsChangedInPlace) {
  SmallFileSystem disk;
  if (!disk.whyNot().empty()) {
    GTEST_SKIP() << disk.whyNot();
  }
  Workspace ws;
  writeWorkspace(disk, ws);
  disk.fill();
  const PipeRunResult run = runPiped(disk.path(), "r\n\n2\nn\ny\n9\nn\nn\n");
  EXPECT_EQ(0, run.exitStatus);
  EXPECT_NE(std::string::npos, run.output.find("success!")) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find("ERROR CODE")) << run.output;
  ws.rom.setRecordByte(2, 2, 9);
  EXPECT_EQ(ws.rom.bytes(), disk.read(kDefaultRomName));
}

TEST(FullDisk, AnExportOntoAFullDiskEndsWithoutSuccessAndLeavesNoFile) {
  SmallFileSystem disk;
  if (!disk.whyNot().empty()) {
    GTEST_SKIP() << disk.whyNot();
  }
  Workspace ws;
  writeWorkspace(disk, ws);
  disk.write("castle3.ono", "ZUNK LEVEL DUMP!" + std::string(347, '\x42'));
  disk.fill();
  const auto before = snapshotOf(disk.path());
  // A new dump, and one over an old dump.
  for (const char* number : {"2", "3"}) {
    const PipeRunResult run =
        runPiped(disk.path(), std::string("c\nquorvane.nes\ncastle\n") + number + "\n");
    EXPECT_EQ(0, run.exitStatus);
    EXPECT_NE(std::string::npos, run.output.find("ERROR CODE 61 \n")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("success!")) << run.output;
    EXPECT_EQ(before, snapshotOf(disk.path()));
  }
}

TEST(FullDisk, AnExportToDevFullEndsWithoutSuccess) {
  Workspace ws;
  ws.writeFiles();
  fs::create_symlink("/dev/full", ws.dir.path() / "full5.ono");
  const PipeRunResult run = runPiped(ws.dir.path(), "c\nquorvane.nes\nfull\n5\n");
  EXPECT_EQ(0, run.exitStatus);
  EXPECT_NE(std::string::npos, run.output.find("ERROR CODE")) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find("success!")) << run.output;
}

}  // namespace
}  // namespace qv::test
