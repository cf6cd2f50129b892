#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <utility>

#include "base/run_end.h"
#include "dump/level_dump.h"
#include "files/open_files.h"
#include "platform/file_system.h"
#include "steps/error_trap.h"
#include "steps/run_context.h"
#include "support/count_of.h"
#include "support/fake_console.h"
#include "support/run_end_throws.h"

namespace qv::test {

// One run of a dump procedure with scripted answers and the real file services, as the mode
// menu leaves it: the tables loaded, nothing chosen yet.
struct DumpRun {
  explicit DumpRun(std::deque<std::string> answers,
                   platform::FileSystem& fileSystem = platform::systemFileSystem())
      : console(std::move(answers)), files(fileSystem) {}

  // Runs the procedure; the exit status when it ended the run, nothing when it returned.
  template <class Procedure>
  std::optional<int> operator()(Procedure procedure) {
    const std::optional<int> exitStatus = exitStatusOf([&] { procedure(run); });
    if (exitStatus) {
      files.closeAll();
    }
    return exitStatus;
  }

  std::size_t reports() const { return countOf(console.transcript(), "UNEXPECTED ERROR"); }

  FakeConsole console;
  OpenFiles files;
  ErrorTrap trap{console};
  RunContext run{console, files, trap};
};

// A ROM image of the given size whose bytes are never 0, so zeros in a dump show bytes that
// came from behind the ROM image's end.
inline std::string syntheticRom(std::size_t size) {
  std::string rom(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    rom[i] = static_cast<char>(1 + (i * 7 + 3) % 250);
  }
  return rom;
}

// The byte at a 0-based offset of a file's content, 0 behind its end.
inline char byteAt(const std::string& content, std::size_t offset) {
  return offset < content.size() ? content[offset] : '\0';
}

// The dump an export of the record at the 0-based ROM offset makes: the signature, then the
// record's 347 bytes.
inline std::string newDumpOf(const std::string& rom, std::size_t recordOffset) {
  std::string dump(kDumpSignature);
  for (std::size_t k = 0; k < 347; ++k) {
    dump += byteAt(rom, recordOffset + k);
  }
  return dump;
}

}  // namespace qv::test
