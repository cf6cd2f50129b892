// Writes that the file system refuses: a full disk of its own (a small tmpfs, mounted for the
// test), /dev/full, and files and directories that may only be read, as an unprivileged user
// sees them (CI runs as root, who may write anything: the run is started as the user nobody
// there). Every refused write is reported with its code, nothing claims a success the file
// does not hold, and no file changes but the one a case expects to change.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fault/directory_snapshot.h"
#include "support/child_process.h"
#include "support/count_of.h"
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

// On the full disk, level 1's record lies far behind the end of the ROM image, level 2's
// inside it.
constexpr std::size_t kBehindTheEnd = 200000;

// Takes the write permission away from every file and from the directory; the program the
// run starts stays as it is.
void makeReadOnly(const fs::path& dir) {
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file() && entry.path().filename() != "qvedit") {
      fs::permissions(entry.path(),
                      fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
  }
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
}

// A dump of a level whose crystal requirement is 4.
std::string dumpWithCrystals4() {
  std::string dump = "ZUNK LEVEL DUMP!" + std::string(347, '\0');
  dump[16 + 2] = 4;
  return dump;
}

enum class Place {
  fullDisk,   // the workspace on the small disk, filled up before the run
  workspace,  // an ordinary workspace
  readOnly,   // a workspace that may only be read, the run as the user nobody
};

struct RefusedWriteCase {
  const char* what;
  Place place;
  // Changes to the workspace before its files are written: a level index entry, another file.
  std::function<void(Workspace&)> prepare = {};
  const char* input;
  // Every case but one reports a failure, and the run says so.
  int exitStatus = 1;
  std::vector<std::pair<const char*, std::size_t>> counts = {};  // a text and how often
  std::vector<const char*> shown = {};
  std::vector<const char*> neverShown = {};
  // The one change the ROM image is to take; without it every file stays as it was.
  std::function<void(RomImage&)> romChange = {};
  // A file of the workspace that may not even be read.
  const char* unreadable = nullptr;
  // Files of the workspace that may only be written.
  std::vector<const char*> writeOnly = {};
  // How the transcript ends, when that matters: nothing may follow a report.
  const char* endsWith = nullptr;
};

void PrintTo(const RefusedWriteCase& c, std::ostream* out) { *out << c.what; }

class RefusedWrites : public testing::TestWithParam<RefusedWriteCase> {};

TEST_P(RefusedWrites, AreReportedNeverClaimedAndChangeNoFile) {
  const RefusedWriteCase& c = GetParam();
  Workspace ws;
  if (c.prepare) {
    c.prepare(ws);
  }
  SmallFileSystem disk;
  fs::path dir = ws.dir.path();
  std::vector<std::string> command = {QVEDIT_BINARY};
  if (c.place == Place::fullDisk) {
    if (!disk.whyNot().empty()) {
      GTEST_SKIP() << disk.whyNot();
    }
    std::vector<std::string> offsets = ws.levelOffsets;
    offsets[0] = std::to_string(kBehindTheEnd);
    disk.write(kObjectTableName, ws.objectTableBytes());
    disk.write(kLevelIndexName, levelIndexFile(offsets));
    disk.write(kDefaultRomName, ws.rom.bytes());
    // What the case put into the workspace goes onto the disk too.
    for (const fs::directory_entry& entry : fs::directory_iterator(ws.dir.path())) {
      disk.write(entry.path().filename(), ws.dir.read(entry.path().filename()));
    }
    disk.fill();
    dir = disk.path();
  } else {
    ws.writeFiles();
  }
  if (c.place == Place::readOnly) {
    // The program is copied into the workspace so that the unprivileged user can run it
    // wherever the build lies.
    fs::copy_file(QVEDIT_BINARY, dir / "qvedit");
    command = {ws.dir.file("qvedit")};
    makeReadOnly(dir);
  }
  if (c.unreadable != nullptr) {
    fs::permissions(dir / c.unreadable, fs::perms::none);
  }
  auto expected = snapshotOf(dir);
  if (c.romChange) {
    c.romChange(ws.rom);
    expected[kDefaultRomName] = ws.rom.bytes();
  }
  for (const char* name : c.writeOnly) {
    fs::permissions(dir / name,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write);
  }

  const PipeRunResult run = runPiped(dir, c.input, std::chrono::milliseconds{10000}, command,
                                     c.place == Place::readOnly ? kAsNobody : kAsCaller);
  EXPECT_EQ(c.exitStatus, run.exitStatus) << run.output;
  for (const auto& [text, times] : c.counts) {
    EXPECT_EQ(times, countOf(run.output, text)) << text << "\n" << run.output;
  }
  for (const char* text : c.shown) {
    EXPECT_NE(std::string::npos, run.output.find(text)) << text << "\n" << run.output;
  }
  for (const char* text : c.neverShown) {
    EXPECT_EQ(std::string::npos, run.output.find(text)) << text << "\n" << run.output;
  }
  if (c.endsWith != nullptr) {
    const std::string end = c.endsWith;
    ASSERT_GE(run.output.size(), end.size()) << run.output;
    EXPECT_EQ(end, run.output.substr(run.output.size() - end.size()));
  }
  for (const char* name : c.writeOnly) {
    fs::permissions(dir / name, fs::perms::owner_read | fs::perms::owner_write);
  }
  EXPECT_EQ(expected, snapshotOf(dir));
  if (c.place == Place::readOnly) {
    fs::permissions(dir, fs::perms::owner_all);
  }
}

const RefusedWriteCase kCases[] = {
    // A full disk. Behind the end the header reads as zero bytes, so typing 0 would agree with
    // the read-back although nothing was written: one report for each field. A change never
    // lengthens the image, so each is refused before the disk is asked for room.
    {.what = "a header behind the end of the image on a full disk is refused",
     .place = Place::fullDisk,
     .input = "r\n\n1\ny\n0\ny\n0\ny\n0\ny\n0\n",
     .counts = {{"ERROR CODE 63 \n", 4}, {"failed - inserted 0 \n", 4}},
     .neverShown = {"success!"}},
    {.what = "a header inside the image on a full disk is changed in place",
     .place = Place::fullDisk,
     .input = "r\n\n2\nn\ny\n9\nn\nn\n",
     .exitStatus = 0,
     .shown = {"success!"},
     .neverShown = {"ERROR CODE"},
     .romChange = [](RomImage& rom) { rom.setRecordByte(2, 2, 9); }},
    // A failed export leaves no file behind, neither a new dump nor a mixed old one.
    {.what = "an export of a new dump onto a full disk",
     .place = Place::fullDisk,
     .input = "c\nquorvane.nes\ncastle\n2\n",
     .shown = {"ERROR CODE 61 \n"},
     .neverShown = {"success!"}},
    {.what = "an export over an old dump onto a full disk",
     .place = Place::fullDisk,
     .prepare =
         [](Workspace& ws) {
           ws.dir.write("castle3.ono", "ZUNK LEVEL DUMP!" + std::string(347, '\x42'));
         },
     .input = "c\nquorvane.nes\ncastle\n3\n",
     .shown = {"ERROR CODE 61 \n"},
     .neverShown = {"success!"}},
    // A device is no level file: one report at the open, and nothing is written to it.
    {.what = "/dev/full as the ROM image",
     .place = Place::workspace,
     .prepare = [](Workspace& ws) { ws.levelOffsets[0] = "100"; },
     .input = "r\n/dev/full\n1\ny\n0\nn\nn\ny\n0\n",
     .counts = {{"ERROR CODE 75 \n", 1}},
     .neverShown = {"success!", "failed - inserted"}},
    {.what = "an export to /dev/full",
     .place = Place::workspace,
     .prepare = [](Workspace& ws) { fs::create_symlink("/dev/full", ws.dir.path() / "full5.ono"); },
     .input = "c\nquorvane.nes\nfull\n5\n",
     .shown = {"ERROR CODE"},
     .neverShown = {"success!"}},
    // Files and a directory that may only be read. Level 3 starts at x 3: the refused write
    // leaves the value the file already holds.
    {.what = "a ROM image that may only be read is shown, edited in vain and kept",
     .place = Place::readOnly,
     .input = "r\n\n3\ny\n999\ny\n8\ny\n3\nn\n",
     .counts = {{"ERROR CODE 75 \n", 3}},
     .shown = {"time? 999\nUNEXPECTED ERROR\nERROR CODE 75 \nfailed - inserted 303 \n",
               "new requirement? 8\nUNEXPECTED ERROR\nERROR CODE 75 \nfailed - inserted 3 \n",
               "new x start? 3\nUNEXPECTED ERROR\nERROR CODE 75 \nsuccess!\n"}},
    {.what = "an export into a directory that may only be read creates nothing",
     .place = Place::readOnly,
     .input = "c\nquorvane.nes\ncastle\n5\n",
     .shown = {"ERROR CODE 75 \n"},
     .neverShown = {"success!"}},
    {.what = "an export over a dump that may only be read keeps it",
     .place = Place::readOnly,
     .prepare = [](Workspace& ws) { ws.dir.write("castle5.ono", "an older dump"); },
     .input = "c\nquorvane.nes\ncastle\n5\n",
     .shown = {"ERROR CODE 75 \n"},
     .neverShown = {"success!"}},
    {.what = "an opened dump that may only be read is shown and kept",
     .place = Place::readOnly,
     .prepare = [](Workspace& ws) { ws.dir.write("old1.ono", dumpWithCrystals4()); },
     .input = "o\nold1.ono\nn\ny\n6\nn\nn\n",
     .shown = {"crystal req 4 \n",
               "new requirement? 6\nUNEXPECTED ERROR\nERROR CODE 75 \nfailed - inserted 4 \n"}},
    // Every level is unknown then: the input runs out.
    {.what = "a data file that may not be read is reported and the run goes on",
     .place = Place::readOnly,
     .input = "r\n\n1\n",
     .exitStatus = 255,
     .shown = {"ERROR CODE 75 \n", "the data for that level has not been found yet. try again."},
     .unreadable = kLevelIndexName},
    // A file that may be written but not read can be neither shown nor checked: it is
    // reported once at the open, and no header, question or map follows.
    {.what = "a ROM image that may only be written is not used",
     .place = Place::readOnly,
     .input = "r\n\n3\ny\n600\nn\nn\nn\n",
     .writeOnly = {kDefaultRomName},
     .endsWith = "level number?? 3\nUNEXPECTED ERROR\nERROR CODE 75 \n"},
    {.what = "a ROM image to export from that may only be written is not used",
     .place = Place::readOnly,
     .input = "c\nquorvane.nes\ncastle\n3\n",
     .writeOnly = {kDefaultRomName},
     .endsWith = "level number?? 3\nUNEXPECTED ERROR\nERROR CODE 75 \n"},
    {.what = "a dump to open that may only be written is not used",
     .place = Place::readOnly,
     .prepare = [](Workspace& ws) { ws.dir.write("old1.ono", dumpWithCrystals4()); },
     .input = "o\nold1.ono\n",
     .writeOnly = {"old1.ono"},
     .endsWith =
         "indivdual level name? old1.ono\nUNEXPECTED ERROR\nERROR CODE 75 \nNot a level dump!\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RefusedWrites, testing::ValuesIn(kCases));

}  // namespace
}  // namespace qv::test
