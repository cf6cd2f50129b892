#pragma once

#include <deque>
#include <optional>
#include <string>
#include <utility>

#include "base/run_end.h"
#include "data/game_tables.h"
#include "files/byte_file.h"
#include "files/open_files.h"
#include "level/header_view.h"
#include "level/level_editor.h"
#include "level/map_view.h"
#include "level/value_editors.h"
#include "steps/error_trap.h"
#include "steps/level_location.h"
#include "steps/run_context.h"
#include "support/fake_console.h"
#include "support/run_end_throws.h"
#include "support/temp_dir.h"

namespace qv::test {

// Where the record lies in the synthetic ROM images of these tests (level index entry 100).
inline constexpr int kRecordBase = 101;

// A ROM image of our own: filler bytes up to recordBase, the record's bytes, then more filler.
inline std::string imageWithRecord(const std::string& record, std::size_t fillerAfter = 64,
                                   int recordBase = kRecordBase) {
  std::string image(static_cast<std::size_t>(recordBase - 1), '\xa5');
  image += record;
  image += std::string(fillerAfter, '\x5a');
  return image;
}

// A level editor run on a level file of its own in a fresh directory: the console answers
// from a script, the file services are the real ones.
class LevelRun {
 public:
  explicit LevelRun(std::deque<std::string> answers = {},
                    platform::FileSystem& fileSystem = platform::systemFileSystem())
      : console(std::move(answers)), files(fileSystem) {
    location.levelFileName = dir.file(kLevelName);
    location.recordBase = kRecordBase;
  }

  void writeLevel(const std::string& bytes) const { dir.write(kLevelName, bytes); }
  std::string levelBytes() const { return dir.read(kLevelName); }

  // Runs a part of the editor on the location and the level file's holder; the exit status
  // when it ended the run, nothing when it returned.
  template <class Part>
  std::optional<int> run(Part&& part) {
    return exitStatusOf([&] { part(context, location, levelFile); });
  }

  // Opens the level through the header view and forgets what it printed.
  void openLevel() {
    showLevelHeader(context, location, levelFile);
    console.items.clear();
    console.tones.clear();
  }

  static constexpr const char* kLevelName = "level.nes";
  TempDir dir;
  FakeConsole console;
  OpenFiles files;
  // The holder the editor's parts are run with, as runLevelEditor holds the file for them.
  ByteFile levelFile{files};
  LevelLocation location;
  ErrorTrap trap{console};
  RunContext context{console, files, trap};
};

}  // namespace qv::test
