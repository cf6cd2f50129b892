#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "level/level_fixture.h"
#include "level/level_record.h"
#include "support/child_process.h"

namespace qv {
namespace {

using test::FakeConsole;
using test::imageWithRecord;
using test::inChildProcess;
using test::kAsNobody;
using test::LevelRun;

const std::string kRecord = "\x11\x22\x33\x44\x55" + std::string(10, '\x05') +
                            std::string(1 + kMapColumns * kMapRows, '\0') + '\x05';

std::string mapOfBlanks() {
  std::string map = "  \n";
  for (int row = 0; row < kMapRows; ++row) {
    map += std::string(2 * kMapColumns, ' ') + "\n";
  }
  return map;
}

TEST(LevelEditor, ShowsEditsAndDrawsThenEndsTheRun) {
  LevelRun level({"y", "300", "n", "n", "y", "9"});
  level.writeLevel(imageWithRecord(kRecord));
  const ObjectTable objects{};
  EXPECT_EQ(0, level.run([&](RunContext& run, const LevelLocation& at, ByteFile&) {
    runLevelEditor(run, at, objects);
  }));
  EXPECT_EQ(
      " time limit 8721 \ncrystal req 51 \nstart x pos 68 \nstart y pos 85 \n"
      "change time? y\ntime? 300\nsuccess!\n\n"
      "change crystal requirement? n\nchange x start pos? n\n"
      "change y start pos? y\nnew y start? 9\nsuccess!\n\n" +
          mapOfBlanks(),
      level.console.transcript());
  EXPECT_EQ(imageWithRecord("\x2c\x01\x33\x44\x09" + kRecord.substr(5)), level.levelBytes());
  // The level file is closed at the end.
  EXPECT_EQ(0u, level.files.count());
  EXPECT_EQ(kBlack, level.console.foreground);
  EXPECT_EQ(kBlack, level.console.background);
}

// How a part of the editor ended when it ran as a user without privileges.
struct Unprivileged {
  std::string transcript;
  int exitStatus = -1;  // -1: the part returned
};

// Runs the part as the user "nobody", so that file permissions hold even when the tests run
// as root: in a child process then, which hands its transcript back through a pipe.
template <class Part>
Unprivileged runUnprivileged(LevelRun& level, Part&& part) {
  const auto runPart = [&] {
    Unprivileged result;
    if (auto status = level.run(part)) {
      result.exitStatus = *status;
    }
    result.transcript = level.console.transcript();
    return result;
  };
  if (geteuid() != 0) {
    return runPart();
  }
  std::filesystem::permissions(level.dir.path(), std::filesystem::perms::all &
                                                     ~std::filesystem::perms::group_write &
                                                     ~std::filesystem::perms::others_write);
  const std::optional<std::string> message = inChildProcess(
      [&] {
        const Unprivileged result = runPart();
        return std::to_string(result.exitStatus) + "\n" + result.transcript;
      },
      kAsNobody);
  EXPECT_TRUE(message.has_value()) << "the unprivileged child failed";
  Unprivileged result;
  const std::size_t lineEnd = message ? message->find('\n') : std::string::npos;
  if (lineEnd != std::string::npos) {
    result.exitStatus = std::stoi(message->substr(0, lineEnd));
    result.transcript = message->substr(lineEnd + 1);
  }
  return result;
}

const char* const kReport75 = "UNEXPECTED ERROR\nERROR CODE 75 \n";

// A file that may only be read opens for reading: each refused change is reported once (the
// time limit's two bytes are one write), the read-back shows the old value, and the value
// already stored counts as a success.
TEST(LevelEditor, ReadOnlyLevelFileIsShownButNeverChanged) {
  LevelRun level({"y", "300", "y", "51", "y", "-5", "n"});
  level.writeLevel(imageWithRecord(kRecord));
  chmod(level.dir.file(LevelRun::kLevelName).c_str(), 0444);
  const Unprivileged result =
      runUnprivileged(level, [](RunContext& run, const LevelLocation& at, ByteFile& file) {
        showLevelHeader(run, at, file);
        askHeaderChanges(run, at, file);
      });
  EXPECT_EQ(-1, result.exitStatus);
  EXPECT_EQ(std::string(" time limit 8721 \ncrystal req 51 \nstart x pos 68 \nstart y pos 85 \n") +
                "change time? y\ntime? 300\n" + kReport75 +
                "failed - inserted 8721 \n\n"
                "change crystal requirement? y\nnew requirement? 51\n" +
                kReport75 +
                "success!\n\n"
                "change x start pos? y\nnew x start? -5\n"
                "UNEXPECTED ERROR\nERROR CODE 5 \nfailed - inserted 68 \n\n"
                "change y start pos? n\n",
            result.transcript);
  EXPECT_EQ(imageWithRecord(kRecord), level.levelBytes());
}

TEST(LevelEditor, LevelFileWithoutAnyPermissionEndsTheRunAfterOneReport) {
  LevelRun level;
  level.writeLevel(imageWithRecord(kRecord));
  chmod(level.dir.file(LevelRun::kLevelName).c_str(), 0);
  const ObjectTable objects{};
  const Unprivileged result =
      runUnprivileged(level, [&](RunContext& run, const LevelLocation& at, ByteFile&) {
        runLevelEditor(run, at, objects);
      });
  EXPECT_EQ(1, result.exitStatus);
  EXPECT_EQ(kReport75, result.transcript);
  chmod(level.dir.file(LevelRun::kLevelName).c_str(), 0644);
  EXPECT_EQ(imageWithRecord(kRecord), level.levelBytes());
}

}  // namespace
}  // namespace qv
