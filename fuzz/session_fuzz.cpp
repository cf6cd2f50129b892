// Whole scripted sessions: random answers against random ROM images, dumps and data files in a
// temporary directory, driven through the screen console of the tests. After each run:
// - no file was removed, and none created except the dump that "c" writes;
// - no byte of a file changed except the header bytes of a level record, and only after a
//   "y" answer (as the prompt delivers it); the data files never change;
// - "success!" never follows a failed step of the same edit or export;
// - the run ended with exit status 0, 1 or 255, and with 1 exactly when it ended normally
//   after a failure it told the caller of.
// Write failures come from /dev/full and from a file size limit (writes past 8 KiB fail).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/cp437.h"
#include "base/number_format.h"
#include "base/run_end.h"
#include "data/game_tables.h"
#include "fuzz_check.h"
#include "run/run_flow.h"
#include "steps/error_trap.h"
#include "steps/run_context.h"
#include "support/fake_console.h"
#include "support/run_end_throws.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kDumpRecordBase = 17;
constexpr rlim_t kFileSizeLimit = 8192;

// Names with a slash that answers may hold: none leads out of the directory (any other slash
// in an answer is replaced).
const std::set<std::string> kPathsAllowed = {"/dev/full",   "/dev/null", "/dev/zero",
                                             "nodir/x.nes", "sub/",      "sub/x"};

// The input: kControlBytes that lay out the workspace, then the answers, one a line.
constexpr std::size_t kControlBytes = 16;
enum Control : std::size_t {
  kFileChoice = 0,   // bits 0-1 objects, 2-3 levels: 0/1 whole, 2 damaged, 3 missing;
                     // bit 4 the file size limit; bit 5 a dump of a wrong signature
  kFirstEntry = 1,   // 1..8: level index entries of levels 1 to 8
  kRomSizeHigh = 9,  // ROM image size (mod 3000)
  kRomSizeLow = 10,
  kRomSeed = 11,   // its bytes
  kDamageAt = 12,  // where a damaged data file is damaged, and with what
  kDamageByte = 13,
  kDumpLength = 14,  // the dump's length behind its signature
};

struct Snapshot {
  std::map<std::string, std::string> files;  // regular files by path, with their bytes
  std::set<std::string> others;              // directories and FIFOs
};

std::string readWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void writeWhole(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  QV_FUZZ_CHECK(out.good());
}

Snapshot snapshotOf(const fs::path& dir) {
  Snapshot snapshot;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(entry.path(), dir).string();
    if (entry.is_regular_file()) {
      snapshot.files[name] = readWhole(entry.path());
    } else {
      snapshot.others.insert(name);
    }
  }
  return snapshot;
}

const fs::path& sessionDirectory() {
  static const fs::path dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    fs::path path = fs::path(tmp != nullptr ? tmp : "/tmp") /
                    ("qvedit-fuzz-session-" + std::to_string(getpid()));
    fs::create_directories(path);
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(sessionDirectory(), ignored);
    });
    return path;
  }();
  return dir;
}

// The console of the tests, answering from the script as a pipe would (UTF-8 of PC characters
// taken as their bytes); a level name never leads out of the directory (the dump's name begins
// with it). Keeps the level name and number of an export.
class SessionConsole : public qv::test::FakeConsole {
 public:
  explicit SessionConsole(std::deque<std::string> answers) : FakeConsole(std::move(answers)) {}

  qv::Text askText(const qv::Text& prompt) override {
    qv::Text answer = FakeConsole::askText(prompt);
    // The text syntax trims an answer's blanks, so "y " is a yes too: what counts is the
    // answer as the prompt delivers it, not the line as typed.
    answeredYes = answeredYes || answer == "y";
    if (prompt == "6 letter level name") {
      levelNamePrompted = true;
      if (!answer.empty() && answer[0] == '/') {
        answer[0] = '_';
      }
      levelName = answer;
    }
    return answer;
  }
  qv::Real askNumber(const qv::Text& prompt) override {
    const qv::Real number = FakeConsole::askNumber(prompt);
    if (levelNamePrompted) {
      levelNumber = number;
    }
    return number;
  }

  bool answeredYes = false;
  bool levelNamePrompted = false;
  qv::Text levelName;
  qv::Real levelNumber = 0;
};

// The 0-based offsets of the header bytes of a record whose base is worked out from the entry
// as the run does: base = entry + 1 stored as a real, position = base + record offset.
void addHeaderOffsets(std::set<std::uint64_t>& offsets, double base) {
  for (int recordOffset = 0; recordOffset <= 4; ++recordOffset) {
    const qv::Outcome<std::int32_t> position = qv::toWhole32(base + recordOffset);
    if (position.ok() && position.value >= 1) {
      offsets.insert(static_cast<std::uint64_t>(position.value) - 1);
    }
  }
}

// The level index as the run reads it, from the same files.
qv::LevelIndex levelIndexOf() {
  qv::test::FakeConsole console;
  qv::OpenFiles files;
  qv::ErrorTrap trap(console);
  qv::RunContext run{console, files, trap};
  qv::GameTables tables;
  try {
    qv::loadGameTables(run, tables);
  } catch (const qv::RunEnded&) {
  }
  return tables.levels;
}

// A data file whole, cut short or with a byte changed, or missing (nullopt).
std::optional<std::string> dataFile(std::string whole, unsigned choice, const std::uint8_t* c) {
  switch (choice & 3U) {
    case 2:
      if (c[kDamageByte] % 2 == 0) {
        whole.resize(whole.size() * c[kDamageAt] / 256);
      } else {
        whole[whole.size() * c[kDamageAt] / 256] = static_cast<char>(c[kDamageByte]);
      }
      return whole;
    case 3:
      return std::nullopt;
    default:
      return whole;
  }
}

std::string objectTable() {
  std::string table;
  for (int k = 1; k <= 61; ++k) {
    table += "o" + std::to_string(k) + "," + std::to_string(k % 32) + "," +
             std::to_string((k / 16) % 8) + ",##\r\n";
  }
  return table;
}

// Entries of 1..1400 lie inside or just behind a ROM image; 7000 and more behind the file
// size limit, where writes fail.
std::string levelIndex(const std::uint8_t* c) {
  std::string index;
  for (int k = 1; k <= 98; ++k) {
    unsigned entry = 0;
    if (k <= 8) {
      const unsigned code = c[kFirstEntry + static_cast<std::size_t>(k) - 1];
      entry = code < 200 ? code * 7 : 7000 + (code - 200) * 40;
    }
    index += std::to_string(entry) + "\r\n";
  }
  return index;
}

std::deque<std::string> answersOf(std::string_view text) {
  std::deque<std::string> list;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string answer(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
    if (answer.find('/') != std::string::npos && kPathsAllowed.count(answer) == 0) {
      for (char& c : answer) {
        c = c == '/' ? '_' : c;
      }
    }
    list.push_back(answer);
  }
  return list;
}

void clearDirectory(const fs::path& dir) {
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    fs::remove_all(entry.path());
  }
}

// The name the file system knows the dump by that the export writes, from the answers to its
// prompts.
std::string exportedDumpName(const SessionConsole& console) {
  return qv::fileSystemNameOf(console.levelName +
                              qv::trimLeft(qv::trimRight(qv::numberToText(console.levelNumber))) +
                              ".ono");
}

// "success!" after a report of the trap since the last prompt is a success claimed for a
// step that failed.
void checkNoSuccessAfterFailure(const SessionConsole& console) {
  bool failedSincePrompt = false;
  for (const auto& item : console.items) {
    const std::string& text = item.text;
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "? ") == 0) {
      failedSincePrompt = false;
    } else if (text == "UNEXPECTED ERROR") {
      failedSincePrompt = true;
    } else if (text == "success!") {
      QV_FUZZ_CHECK(!failedSincePrompt);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  qv::setRunEndHandler(qv::test::throwRunEnded);
  std::uint8_t c[kControlBytes] = {};
  std::copy(bytes, bytes + std::min(size, kControlBytes), c);
  const std::deque<std::string> script = answersOf(
      std::string_view(reinterpret_cast<const char*>(bytes) + std::min(size, kControlBytes),
                       size - std::min(size, kControlBytes)));
  const fs::path& dir = sessionDirectory();
  clearDirectory(dir);

  // The workspace: data files, a ROM image, a dump, and traps for the names.
  if (const auto objects = dataFile(objectTable(), c[kFileChoice], c)) {
    writeWhole(dir / "qvobj2.dat", *objects);
  }
  if (const auto index = dataFile(levelIndex(c), c[kFileChoice] >> 2U, c)) {
    writeWhole(dir / "levels.dat", *index);
  }
  std::string rom((c[kRomSizeHigh] * 256U + c[kRomSizeLow]) % 3000, '\0');
  for (std::size_t i = 0; i < rom.size(); ++i) {
    rom[i] = static_cast<char>((i * 131 + c[kRomSeed]) % 251);
  }
  writeWhole(dir / "quorvane.nes", rom);
  writeWhole(dir / "small.nes", "\x2c\x01\x07");
  writeWhole(dir / "empty.nes", "");
  std::string dump = "ZUNK LEVEL DUMP!" + rom.substr(0, c[kDumpLength] * 2U);
  if ((c[kFileChoice] & 0x20U) != 0) {
    dump[3] = 'C';
  }
  writeWhole(dir / "lvl5.ono", dump);
  fs::create_directory(dir / "sub");
  fs::create_directory(dir / "dir5.ono");
  QV_FUZZ_CHECK(mkfifo((dir / "fifo").c_str(), 0644) == 0);
  QV_FUZZ_CHECK(mkfifo((dir / "pipe5.ono").c_str(), 0644) == 0);
  const bool limitsFileSize = (c[kFileChoice] & 0x10U) != 0;

  const fs::path before = fs::current_path();
  fs::current_path(dir);
  const Snapshot start = snapshotOf(".");
  const qv::LevelIndex levels = levelIndexOf();

  SessionConsole console(script);
  int status = 0;
  {
    rlimit previous{};
    QV_FUZZ_CHECK(getrlimit(RLIMIT_FSIZE, &previous) == 0);
    // A write past the file size limit must fail with EFBIG, not end the process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (limitsFileSize) {
      rlimit limited = previous;
      limited.rlim_cur = kFileSizeLimit;
      QV_FUZZ_CHECK(setrlimit(RLIMIT_FSIZE, &limited) == 0);
    }
    qv::OpenFiles files;
    status = qv::test::exitStatusOf([&] { qv::runQvedit(console, files); }).value();
    QV_FUZZ_CHECK(setrlimit(RLIMIT_FSIZE, &previous) == 0);
    std::signal(SIGXFSZ, previousHandler);
  }
  const Snapshot end = snapshotOf(".");
  fs::current_path(before);

  QV_FUZZ_CHECK(status == 0 || status == 1 || status == 255);
  // Every failure the run met was told to the caller, and a run that ends normally says by its
  // status whether there was one.
  if (status != 255) {
    QV_FUZZ_CHECK((status == 1) == !console.callerLines.empty());
  }
  checkNoSuccessAfterFailure(console);

  const std::string dumpName = console.levelNamePrompted
                                   ? fs::path(exportedDumpName(console)).lexically_normal().string()
                                   : std::string();
  std::set<std::uint64_t> headerOffsets;
  for (const qv::Real entry : levels) {
    addHeaderOffsets(headerOffsets, static_cast<double>(static_cast<qv::Real>(entry + 1)));
  }
  addHeaderOffsets(headerOffsets, kDumpRecordBase);

  QV_FUZZ_CHECK(start.others == end.others);
  for (const auto& [name, contents] : end.files) {
    const auto old = start.files.find(name);
    if (old == start.files.end()) {
      QV_FUZZ_CHECK(name == dumpName);
      continue;
    }
    if (name == dumpName || old->second == contents) {
      continue;
    }
    QV_FUZZ_CHECK(console.answeredYes);
    QV_FUZZ_CHECK(name != "qvobj2.dat" && name != "levels.dat");
    const std::string& was = old->second;
    QV_FUZZ_CHECK(contents.size() >= was.size());
    for (std::size_t i = 0; i < contents.size(); ++i) {
      const char wasByte = i < was.size() ? was[i] : '\0';
      if (contents[i] != wasByte) {
        QV_FUZZ_CHECK(headerOffsets.count(i) == 1);
      }
    }
    // A file grows only up to a header byte written behind its end.
    if (contents.size() > was.size()) {
      QV_FUZZ_CHECK(headerOffsets.count(contents.size() - 1) == 1);
    }
  }
  for (const auto& [name, contents] : start.files) {
    QV_FUZZ_CHECK(end.files.count(name) == 1);
  }
  return 0;
}
