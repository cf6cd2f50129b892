// The data files are read once per run: removing or changing them between the first pass and
// the restart after "o" changes nothing of the run, which draws the dump with the tables it
// read first and leaves every file as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "run/run_flow.h"
#include "support/fake_console.h"
#include "support/run_end_throws.h"
#include "support/temp_dir.h"
#include "support/workspace.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// A console that does something to the workspace when the dump's name is asked for, that is
// after the first pass has read the data files and before the restart.
class MeddlingConsole : public FakeConsole {
 public:
  MeddlingConsole(std::deque<std::string> answers, std::function<void()> meddle)
      : FakeConsole(std::move(answers)), meddle_(std::move(meddle)) {}

  Text askText(const Text& prompt) override {
    if (prompt == "indivdual level name") {
      meddle_();
    }
    return FakeConsole::askText(prompt);
  }

 private:
  std::function<void()> meddle_;
};

TEST(Restart, DataFilesRemovedOrChangedBeforeTheRestartAreNotReadAgain) {
  struct Meddling {
    const char* what;
    std::function<void(const TempDir&)> meddle;
  } const kMeddlings[] = {
      {"both removed",
       [](const TempDir& dir) {
         fs::remove(dir.path() / kObjectTableName);
         fs::remove(dir.path() / kLevelIndexName);
       }},
      {"both changed",
       [](const TempDir& dir) {
         dir.write(kObjectTableName, "broken,99,99,!!\r\n");
         dir.write(kLevelIndexName, "1E39\r\n");
       }},
      {"object table made a directory",
       [](const TempDir& dir) {
         fs::remove(dir.path() / kObjectTableName);
         fs::create_directory(dir.path() / kObjectTableName);
       }},
  };
  for (const Meddling& meddling : kMeddlings) {
    SCOPED_TRACE(meddling.what);
    Workspace ws;
    ws.writeFiles();
    // A dump of level 4's record: crystal requirement 4, every map cell slot 9 ("I0").
    std::string dump = "ZUNK LEVEL DUMP!" + std::string(347, '\0');
    dump[16 + 2] = 4;
    for (std::size_t cell = 0; cell < 330; ++cell) {
      dump[16 + 16 + cell] = 9;
    }
    ws.dir.write("level4.ono", dump);
    WorkingDirectory cd(ws.dir.path());
    MeddlingConsole console({"o", "level4.ono", "n", "n", "n", "n"},
                            [&] { meddling.meddle(ws.dir); });
    OpenFiles files;
    EXPECT_EQ(0, exitStatusOf([&] { runQvedit(console, files); }));
    const std::string transcript = console.transcript();
    EXPECT_EQ(std::string::npos, transcript.find("PLEASE RUN")) << transcript;
    EXPECT_EQ(std::string::npos, transcript.find("ERROR")) << transcript;
    EXPECT_NE(std::string::npos, transcript.find("sucess\n<clear>")) << transcript;
    EXPECT_NE(std::string::npos, transcript.find("crystal req 4 \n")) << transcript;
    // The map is drawn with the object table of the first pass.
    std::string mapRow;
    for (int column = 0; column < 30; ++column) {
      mapRow += "I0";
    }
    EXPECT_NE(std::string::npos, transcript.find(mapRow)) << transcript;
    EXPECT_EQ(dump, ws.dir.read("level4.ono"));
  }
}

}  // namespace
}  // namespace qv::test
