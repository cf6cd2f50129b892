/*
 * Exercises the POSIX side of the file calls on real files: open flags, FIFOs, transfers at
 * offsets, directory names, and the steps for replacing a file. Those steps create a new file
 * beside the target name, give it the owner and mode of another file, and rename it into place.
 * Results report errno values, with 0 for success. The ownership test changes its user and groups,
 * so it does that work in a child process and passes back a text of problems.
 */
#include "platform/file_system.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace qv::platform {
namespace {

using test::TempDir;

TEST(FileSystem, OpenedFilesBlockAndStayOutOfChildPrograms) {
  TempDir dir;
  dir.write("rom.nes", "R");
  const OpenedFile opened =
      openFile(dir.file("rom.nes"), FileAccess::readWrite, MissingFile::mustExist);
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
  EXPECT_EQ(ENXIO, openFile(dir.file("fifo"), FileAccess::writeOnly, MissingFile::mustExist).error);
  // A non-blocking open for reading succeeds at once even with no writer, unlike the write-only
  // open above.
  const OpenedFile reading =
      openFile(dir.file("fifo"), FileAccess::readOnly, MissingFile::mustExist);
  ASSERT_EQ(0, reading.error);
  EXPECT_EQ(FileKind::fifo, statusOf(reading.descriptor).kind);
  closeFile(reading.descriptor);
}

TEST(FileSystem, TransfersAtOffsetsAndStopsAtTheEnd) {
  TempDir dir;
  dir.write("data", "0123456789");
  const OpenedFile opened =
      openFile(dir.file("data"), FileAccess::readWrite, MissingFile::mustExist);
  ASSERT_EQ(0, opened.error);
  char buffer[8] = {};
  // The buffer has room for 8 bytes but only offsets 7 to 9 exist, so the end of the file shows as
  // a short count, not as an error.
  const Transfer read = readAt(opened.descriptor, 7, buffer, sizeof buffer);
  EXPECT_EQ(0, read.error);
  EXPECT_EQ(3u, read.count);
  EXPECT_EQ("789", std::string(buffer, read.count));
  // Offset 12 lies two bytes past the end; the gap at 10 and 11 must read back as zeros, giving 14
  // bytes in all.
  const Transfer written = writeAt(opened.descriptor, 12, "ab", 2);
  EXPECT_EQ(0, written.error);
  EXPECT_EQ(2u, written.count);
  closeFile(opened.descriptor);
  EXPECT_EQ(std::string("0123456789\0\0ab", 14), dir.read("data"));
  EXPECT_EQ(ENOENT, statusOfName(dir.file("missing")).error);
  EXPECT_EQ(FileKind::directory, statusOfName(dir.path().string()).kind);
}

// A name without a slash, even an empty one, gives "."; a file directly under the root gives "/";
// a trailing slash is ignored, so "sub/dir/" gives "sub".
TEST(FileSystem, NamesTheDirectoryANameLiesIn) {
  const struct {
    const char* name;
    const char* directory;
  } kCases[] = {
      {"castle5.ono", "."},   {"sub/castle5.ono", "sub"}, {"/castle5.ono", "/"},
      {"/a/b/c.ono", "/a/b"}, {"sub/dir/", "sub"},        {"", "."},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.directory, directoryOf(c.name)) << c.name;
  }
}

TEST(FileSystem, AFileBesideANameIsNewAndTakesTheModeOfAnother) {
  TempDir dir;
  // Under mask 027 a file asked for with 0666 comes out as 0640. The mask belongs to the whole
  // process, so it is put back right after the creation.
  const mode_t mask = umask(027);
  const TemporaryFile created = createFileBeside(dir.file("castle5.ono"));
  umask(mask);
  ASSERT_EQ(0, created.error);
  EXPECT_EQ(dir.path().string(), directoryOf(created.name));
  EXPECT_EQ(0640u, statusOf(created.descriptor).permissions);
  // Starting from the file's own status keeps owner and group as they are, so only the mode
  // changes, from 0640 to 0604.
  FileStatus like = statusOf(created.descriptor);
  like.permissions = 0604;
  EXPECT_EQ(0, takeOwnerAndPermissions(created.descriptor, like));
  EXPECT_EQ(0604u, statusOf(created.descriptor).permissions);
  EXPECT_EQ(0, renameFile(created.name, dir.file("castle5.ono")));
  // The descriptor refers to the file and not to its name, so it can still be flushed after the
  // rename.
  EXPECT_EQ(0, flushFile(created.descriptor));
  closeFile(created.descriptor);
  EXPECT_EQ(ENOENT, statusOfName(created.name).error);
  EXPECT_EQ(FileKind::regular, statusOfName(dir.file("castle5.ono")).kind);
}

// A dump another user owns in a directory shared through a group: the new file cannot be
// given to that user, but it can keep the group, so the others still may write it.
TEST(FileSystem, AFileBesideANameKeepsTheGroupOfAnotherWhenItsOwnerCannotBeSet) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root to become a user of two groups";
  }
  TempDir dir;
  // The child gives up root before it creates its file, so the directory must be writable for
  // everyone.
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
  const std::string name = dir.file("castle5.ono");
  const std::optional<std::string> problems = test::inChildProcess(
      [&name]() -> std::string {
        constexpr uid_t kNobody = 65534;
        constexpr gid_t kOwnGroup = 4242;
        const gid_t groups[1] = {kNobody};
        // The user is changed last, because without root the process could no longer set its
        // groups. Afterwards its own group is 4242 and 65534 is a supplementary one.
        if (setgroups(1, groups) != 0 || setresgid(kOwnGroup, kOwnGroup, kOwnGroup) != 0 ||
            setresuid(kNobody, kNobody, kNobody) != 0) {
          return "cannot become nobody of group 4242";
        }
        const TemporaryFile created = createFileBeside(name);
        if (created.error != 0) {
          return "cannot create the file";
        }
        FileStatus like = statusOf(created.descriptor);
        // An unprivileged process cannot give a file to user 0, but an owner may hand it to a
        // group it belongs to, here 65534. The call must still return 0.
        like.owner = 0;
        like.group = kNobody;
        like.permissions = 0664;
        const int error = takeOwnerAndPermissions(created.descriptor, like);
        // Taken before the file is closed and removed, so the checks below can report all findings
        // in one text.
        const FileStatus now = statusOf(created.descriptor);
        closeFile(created.descriptor);
        removeFile(created.name);
        std::string found;
        if (error != 0) {
          found += "error " + std::to_string(error) + "; ";
        }
        if (now.owner != kNobody || now.group != kNobody || now.permissions != 0664) {
          found += "owner " + std::to_string(now.owner) + " group " + std::to_string(now.group) +
                   " mode " + std::to_string(now.permissions);
        }
        return found;
      },
      test::kAsCaller);
  ASSERT_TRUE(problems.has_value());
  // An empty text means the child found nothing wrong.
  EXPECT_EQ("", *problems);
}

}  // namespace
}  // namespace qv::platform
