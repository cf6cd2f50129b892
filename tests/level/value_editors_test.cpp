#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "level/level_fixture.h"
#include "level/level_record.h"
#include "support/faulty_file_system.h"

namespace qv {
namespace {

using test::FakeConsole;
using test::imageWithRecord;
using test::kRecordBase;
using test::LevelRun;

// The header every editor case starts from: time limit 0x2211 = 8721, then 33 44 55.
const std::string kHeader = "\x11\x22\x33\x44\x55";
const std::string kRecord = kHeader + std::string(342, '\x66');

std::string fieldBytes(const std::string& file, int recordOffset, int width) {
  return file.substr(static_cast<std::size_t>(kRecordBase - 1 + recordOffset),
                     static_cast<std::size_t>(width));
}

// The time limit's editor, as askHeaderChanges runs it.
void editTimeLimit(RunContext& run, const LevelLocation& level, ByteFile& levelFile) {
  editHeaderField(run, level, levelFile, kTimeLimitField, "time");
}

const char* const kReport5 = "UNEXPECTED ERROR\nERROR CODE 5 \n";
const char* const kReport6 = "UNEXPECTED ERROR\nERROR CODE 6 \n";

struct EditorCase {
  const char* answer;
  std::string stored;  // the field's bytes afterwards
  std::string after;   // what the editor prints after the answer's line
};

void expectEditorCase(const EditorCase& c, const std::string& prompt, int recordOffset, int width,
                      void (*edit)(RunContext&, const LevelLocation&, ByteFile&)) {
  LevelRun level({c.answer});
  level.writeLevel(imageWithRecord(kRecord));
  level.openLevel();
  EXPECT_EQ(std::nullopt, level.run(edit)) << c.answer;

  const std::string file = level.levelBytes();
  EXPECT_EQ(c.stored, fieldBytes(file, recordOffset, width)) << c.answer;
  std::string expectedFile = imageWithRecord(kRecord);
  expectedFile.replace(static_cast<std::size_t>(kRecordBase - 1 + recordOffset),
                       static_cast<std::size_t>(width), c.stored);
  EXPECT_EQ(expectedFile, file) << c.answer;
  EXPECT_EQ(prompt + "? " + c.answer + "\n" + c.after + "\n", level.console.transcript())
      << c.answer;

  // Rising tones for a success, falling ones for a failure, after the trap's own tone.
  const bool succeeded = c.after == "success!\n";
  std::vector<int> expectedTones;
  if (c.after.find("UNEXPECTED ERROR") != std::string::npos) {
    expectedTones.push_back(200);
  }
  for (int hz : succeeded ? std::vector<int>{500, 700} : std::vector<int>{300, 200}) {
    expectedTones.push_back(hz);
  }
  std::vector<int> tones;
  for (const auto& tone : level.console.tones) {
    tones.push_back(tone.frequencyHz);
    if (tone.frequencyHz != 200 || tones.size() > 1) {
      EXPECT_DOUBLE_EQ(2, tone.durationTicks) << c.answer;
    }
  }
  EXPECT_EQ(expectedTones, tones) << c.answer;

  // "success!" in cyan, "failed - inserted" and its value in red, the empty line in grey.
  const auto& items = level.console.items;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].text == "success!") {
      EXPECT_EQ(kCyan, items[i].foreground);
    }
    if (items[i].text == "failed - inserted") {
      EXPECT_EQ(kRed, items[i].foreground);
      EXPECT_EQ(kRed, items[i + 1].foreground);
    }
  }
  ASSERT_GE(items.size(), 2u);
  EXPECT_EQ("", items[items.size() - 2].text);
  EXPECT_EQ(kLightGrey, items.back().foreground);
  EXPECT_EQ(kLightGrey, level.console.foreground);
}

TEST(ValueEditors, TimeLimit) {
  const EditorCase kCases[] = {
      {"300", "\x2c\x01", "success!\n"},
      {"65535", "\xff\xff", "success!\n"},
      {"256", std::string("\x00\x01", 2), "success!\n"},
      {"255", std::string("\xff\x00", 2), "success!\n"},
      {"", std::string("\x00\x00", 2), "success!\n"},
      // stored rounded, then reported with what the file holds
      {"300.4", "\x2c\x01", "failed - inserted 300 \n"},
      {"299.5", "\x2c\x01", "failed - inserted 300 \n"},
      // outside the field: one report, nothing written, the time limit the file still holds
      {"65536", "\x11\x22", std::string(kReport5) + "failed - inserted 8721 \n"},
      {"-1", "\x11\x22", std::string(kReport5) + "failed - inserted 8721 \n"},
      {"65791.7", "\x11\x22", std::string(kReport5) + "failed - inserted 8721 \n"},
      {"65535.6", "\x11\x22", std::string(kReport5) + "failed - inserted 8721 \n"},
      // code 6 only once the high part itself leaves -32768..32767
      {"8388607", "\x11\x22", std::string(kReport5) + "failed - inserted 8721 \n"},
      {"8388608", "\x11\x22", std::string(kReport6) + "failed - inserted 8721 \n"},
      {"-8388609", "\x11\x22", std::string(kReport6) + "failed - inserted 8721 \n"},
      {"1E10", "\x11\x22", std::string(kReport6) + "failed - inserted 8721 \n"},
  };
  for (const auto& c : kCases) {
    expectEditorCase(c, "time", kTimeLimitLow, 2, editTimeLimit);
  }
}

TEST(ValueEditors, HeaderByte) {
  const EditorCase kCases[] = {
      {"7", "\x07", "success!\n"},
      {"255", "\xff", "success!\n"},
      {"", std::string(1, '\0'), "success!\n"},
      // ties to even
      {"7.5", "\x08", "failed - inserted 8 \n"},
      {"6.5", "\x06", "failed - inserted 6 \n"},
      {"-0.4", std::string(1, '\0'), "failed - inserted 0 \n"},
      // outside the byte: reported, nothing written, the byte the file still holds
      {"256", "\x33", std::string(kReport5) + "failed - inserted 51 \n"},
      {"-1", "\x33", std::string(kReport5) + "failed - inserted 51 \n"},
      {"40000", "\x33", std::string(kReport6) + "failed - inserted 51 \n"},
  };
  for (const auto& c : kCases) {
    expectEditorCase(c, "new requirement", kCrystalRequirement, 1,
                     [](RunContext& run, const LevelLocation& at, ByteFile& file) {
                       editHeaderField(run, at, file, kCrystalRequirementField, "new requirement");
                     });
  }
}

// Only a negative level index entry gives positions below 1. Nothing can be read, written or
// read back there, so nothing may be reported as a success: the change stops at the read of
// the bytes it would put back, then each read-back is reported.
TEST(ValueEditors, NothingReadBackIsNeverASuccess) {
  const std::string report63 = "UNEXPECTED ERROR\nERROR CODE 63 \n";
  LevelRun level({"300", "7"});
  level.writeLevel(imageWithRecord(kRecord));
  level.location.recordBase = -10;
  level.openLevel();
  level.run(editTimeLimit);
  level.run([](RunContext& run, const LevelLocation& at, ByteFile& file) {
    editHeaderField(run, at, file, kStartXField, "new x start");
  });
  EXPECT_EQ("time? 300\n" + report63 + report63 + report63 +
                "failed - inserted 300 \n\n"
                "new x start? 7\n" +
                report63 + report63 + "failed - inserted 7 \n\n",
            level.console.transcript());
  EXPECT_EQ(imageWithRecord(kRecord), level.levelBytes());
}

// The bytes are written, but the disk does not take them: what the file will hold is unknown,
// so it is no success. The old bytes are put back, and as that flush fails too it is reported;
// the read-back shows what the system's cache then holds.
TEST(ValueEditors, AFlushThatFailsIsReportedAndNeverASuccess) {
  test::TempDir dir;
  dir.write("level.nes", imageWithRecord(kRecord));
  FakeConsole console({"600", "9"});
  auto failingDisk = test::FaultyFileSystem::failingEvery(platform::FileCall::flushFile, EIO);
  OpenFiles files(failingDisk);
  const LevelLocation level{dir.file("level.nes"), kRecordBase};
  ErrorTrap trap{console};
  RunContext run{console, files, trap};
  ByteFile levelFile(files);
  ASSERT_EQ(Failure::none, levelFile.open(level.levelFileName, kMustExist));
  editTimeLimit(run, level, levelFile);
  editHeaderField(run, level, levelFile, kStartXField, "new x start");
  const std::string report75 = "UNEXPECTED ERROR\nERROR CODE 75 \n";
  EXPECT_EQ("time? 600\n" + report75 + report75 + "failed - inserted 8721 \n\nnew x start? 9\n" +
                report75 + report75 + "failed - inserted 68 \n\n",
            console.transcript());
}

// A change of the time limit that fails part-way, whichever way: the bytes that went in are
// put back, so the file holds the old value, the failure is reported once and the value shown
// is what the file holds. Only a failed undo, a second failure, leaves a mix, and says so.
TEST(ValueEditors, ATimeLimitThatFailsPartWayIsPutBack) {
  using platform::FileCall;
  using Fault = test::FaultyFileSystem::Fault;
  using test::FaultyFileSystem;
  const std::string report61 = "UNEXPECTED ERROR\nERROR CODE 61 \n";
  const std::string report75 = "UNEXPECTED ERROR\nERROR CODE 75 \n";
  const struct {
    const char* what;
    std::vector<Fault> faults;
    std::string stored;  // the time limit's bytes afterwards
    std::string after;   // what the editor prints after the answer's line
  } kCases[] = {
      {"no fault", {}, "\x58\x02", "success!\n"},
      {"the write fails",
       {FaultyFileSystem::failure(FileCall::write, 1, EIO)},
       "\x11\x22",
       report75 + "failed - inserted 8721 \n"},
      {"the disk takes one byte",
       {FaultyFileSystem::shortened(FileCall::write, 1, 1, 0)},
       "\x11\x22",
       report61 + "failed - inserted 8721 \n"},
      {"the size limit lies behind one byte",
       {FaultyFileSystem::shortened(FileCall::write, 1, 1, EFBIG)},
       "\x11\x22",
       report61 + "failed - inserted 8721 \n"},
      {"the flush fails",
       {FaultyFileSystem::failure(FileCall::flushFile, 1, EIO)},
       "\x11\x22",
       report75 + "failed - inserted 8721 \n"},
      {"one byte goes in and its undo fails",
       {FaultyFileSystem::shortened(FileCall::write, 1, 1, ENOSPC),
        FaultyFileSystem::failure(FileCall::write, 2, EIO)},
       "\x58\x22",
       report61 + report75 + "failed - inserted 8792 \n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    FaultyFileSystem faulty(c.faults);
    LevelRun level({"600"}, faulty);
    level.writeLevel(imageWithRecord(kRecord));
    level.openLevel();
    EXPECT_EQ(std::nullopt, level.run(editTimeLimit));
    EXPECT_EQ("time? 600\n" + c.after + "\n", level.console.transcript());
    std::string expected = imageWithRecord(kRecord);
    expected.replace(kRecordBase - 1, 2, c.stored);
    EXPECT_EQ(expected, level.levelBytes());
    EXPECT_EQ(c.faults.empty(), !faulty.struck());
  }
}

TEST(HeaderQuestions, OnlyAnExactLowerCaseYRunsTheEditor) {
  LevelRun level({"Y", "yes", "n", ""});
  level.writeLevel(imageWithRecord(kRecord));
  level.openLevel();
  EXPECT_EQ(std::nullopt, level.run(askHeaderChanges));
  EXPECT_EQ(
      "change time? Y\nchange crystal requirement? yes\nchange x start pos? n\n"
      "change y start pos? \n",
      level.console.transcript());
  EXPECT_EQ(imageWithRecord(kRecord), level.levelBytes());
  // Nothing set a colour since the header view.
  for (const auto& item : level.console.items) {
    EXPECT_EQ(kWhite, item.foreground) << item.text;
  }
}

TEST(HeaderQuestions, EachEditorWritesItsOwnField) {
  LevelRun level({"y", "1000", "y", "9", "y", "17", "y", "29"});
  level.writeLevel(imageWithRecord(kRecord));
  level.openLevel();
  EXPECT_EQ(std::nullopt, level.run(askHeaderChanges));
  EXPECT_EQ(
      "change time? y\ntime? 1000\nsuccess!\n\n"
      "change crystal requirement? y\nnew requirement? 9\nsuccess!\n\n"
      "change x start pos? y\nnew x start? 17\nsuccess!\n\n"
      "change y start pos? y\nnew y start? 29\nsuccess!\n\n",
      level.console.transcript());
  EXPECT_EQ(imageWithRecord("\xe8\x03\x09\x11\x1d" + kRecord.substr(5)), level.levelBytes());
}

// The byte typed at an earlier question must never land in a field whose value did not fit.
TEST(HeaderQuestions, AnEarlierByteNeverLandsInAFieldThatDidNotFit) {
  LevelRun level({"n", "y", "7", "y", "300", "n"});
  level.writeLevel(imageWithRecord(kRecord));
  level.openLevel();
  level.run(askHeaderChanges);
  EXPECT_EQ(imageWithRecord("\x11\x22\x07\x44\x55" + kRecord.substr(5)), level.levelBytes());
  EXPECT_EQ(
      "change time? n\n"
      "change crystal requirement? y\nnew requirement? 7\nsuccess!\n\n"
      "change x start pos? y\nnew x start? 300\n" +
          std::string(kReport5) + "failed - inserted 68 \n\n" + "change y start pos? n\n",
      level.console.transcript());
}

// Questions print in the colour in force: white after the header view, grey after an editor,
// white again after a report.
TEST(HeaderQuestions, QuestionsTakeTheColourInForce) {
  LevelRun level({"n", "y", "5", "n", "n"});
  level.writeLevel(imageWithRecord(kRecord));
  level.openLevel();
  level.run(askHeaderChanges);
  std::vector<int> questionColours;
  for (const auto& item : level.console.items) {
    if (item.text.rfind("change ", 0) == 0) {
      questionColours.push_back(item.foreground);
    }
  }
  EXPECT_EQ((std::vector<int>{kWhite, kWhite, kLightGrey, kLightGrey}), questionColours);
}

// Whatever is answered, only record offsets 0..4 change, and only to what was asked; an
// editor says "success!" exactly when its field then holds the typed number.
TEST(HeaderQuestions, RandomAnswersChangeOnlyWhatWasAsked) {
  std::mt19937 random(20040223);
  const auto pick = [&](std::size_t count) { return static_cast<std::size_t>(random() % count); };
  const char* const kQuestionAnswers[] = {"y", "y", "y", "n", "Y", "", "yes"};
  const char* const kValues[] = {"0",       "1",        "255",  "256",   "-1",      "65535",
                                 "65536",   "7.5",      "6.5",  "-0.4",  "300.4",   "1E10",
                                 "40000",   "",         "-0.6", "255.5", "65535.4", "65791.7",
                                 "32767.5", "-32768.6", "2.5E2"};
  const char* const kPrompts[] = {"\ntime? ", "\nnew requirement? ", "\nnew x start? ",
                                  "\nnew y start? "};
  for (int round = 0; round < 150; ++round) {
    const int recordBase = 1 + static_cast<int>(pick(40));
    std::string file(static_cast<std::size_t>(recordBase + 4) + pick(20), '\0');
    for (char& byte : file) {
      byte = static_cast<char>(pick(256));
    }
    std::deque<std::string> answers;
    bool asked[4] = {};
    std::string typed[4];
    for (int field = 0; field < 4; ++field) {
      answers.push_back(kQuestionAnswers[pick(std::size(kQuestionAnswers))]);
      asked[field] = answers.back() == "y";
      if (asked[field]) {
        typed[field] = pick(3) == 0 ? std::to_string(static_cast<double>(pick(140000)) / 2 - 1000)
                                    : kValues[pick(std::size(kValues))];
        answers.push_back(typed[field]);
      }
    }
    LevelRun level(answers);
    level.location.recordBase = static_cast<Real>(recordBase);
    level.writeLevel(file);
    level.openLevel();
    EXPECT_EQ(std::nullopt, level.run(askHeaderChanges));

    const std::string after = level.levelBytes();
    ASSERT_EQ(file.size(), after.size());
    const std::size_t first = static_cast<std::size_t>(recordBase - 1);
    for (std::size_t i = 0; i < file.size(); ++i) {
      if (i < first || i > first + 4) {
        ASSERT_EQ(file[i], after[i]) << "round " << round << " position " << i + 1;
      }
    }
    const auto fields = [&](const std::string& bytes) {
      const auto byte = [&](int k) {
        return static_cast<double>(
            static_cast<unsigned char>(bytes[first + static_cast<std::size_t>(k)]));
      };
      return std::vector<double>{byte(1) * 256 + byte(0), byte(2), byte(3), byte(4)};
    };
    const std::vector<double> before = fields(file);
    const std::vector<double> now = fields(after);
    const std::string transcript = level.console.transcript();
    for (std::size_t field = 0; field < 4; ++field) {
      const std::string where = "round " + std::to_string(round) + " field " +
                                std::to_string(field) + " typed '" + typed[field] + "'";
      if (!asked[field]) {
        EXPECT_EQ(before[field], now[field]) << where;
        EXPECT_EQ(std::string::npos, transcript.find(kPrompts[field])) << where;
        continue;
      }
      // The typed number as the prompt stores it: a single-precision real.
      const double value = static_cast<float>(std::strtod(typed[field].c_str(), nullptr));
      if (now[field] != before[field]) {
        EXPECT_LE(std::fabs(now[field] - value), 0.5) << where;
      }
      const std::size_t prompt = transcript.find(kPrompts[field]);
      ASSERT_NE(std::string::npos, prompt) << where;
      const std::size_t next = transcript.find("change ", prompt);
      const std::string section = transcript.substr(prompt, next - prompt);
      EXPECT_EQ(value == now[field], section.find("success!") != std::string::npos) << where << "\n"
                                                                                    << section;
      EXPECT_NE(std::string::npos,
                section.find(value == now[field] ? "success!" : "failed - inserted"))
          << where << "\n"
          << section;
    }
  }
}

}  // namespace
}  // namespace qv
