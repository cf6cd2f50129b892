// The item reader of the data files on arbitrary file contents. The first input byte says, bit
// by bit, whether each read is a text item (0) or a number item (1); the rest is the file. A
// file that starts with a UTF-16 byte-order mark is refused at every read.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "files/byte_file.h"
#include "files/item_file.h"
#include "files/open_files.h"
#include "fuzz_check.h"

namespace {

const std::string& itemFileName() {
  static const std::string name = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp != nullptr ? tmp : "/tmp") + "/qvedit-fuzz-items-" +
                       std::to_string(getpid()) + ".dat";
    std::atexit([] { std::remove(itemFileName().c_str()); });
    return path;
  }();
  return name;
}

void writeFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  QV_FUZZ_CHECK(out.good());
}

// Byte access on the same file gives back its bytes, and zero bytes behind its end.
void checkByteAccess(qv::ByteFile& bytes, const std::string& contents) {
  const double positions[] = {1, 2, static_cast<double>(contents.size() / 2 + 1),
                              static_cast<double>(contents.size()),
                              static_cast<double>(contents.size() + 1)};
  for (const double position : positions) {
    const qv::Outcome<qv::Text> read = bytes.readAt(position, 16);
    if (position < 1) {
      QV_FUZZ_CHECK(read.failure == qv::Failure::badRecordNumber);
      continue;
    }
    QV_FUZZ_CHECK(read.ok() && read.value.size() == 16);
    const std::size_t offset = static_cast<std::size_t>(position) - 1;
    for (std::size_t i = 0; i < 16; ++i) {
      const char expected = offset + i < contents.size() ? contents[offset + i] : '\0';
      QV_FUZZ_CHECK(read.value[i] == expected);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const unsigned pattern = data[0];
  const std::string contents(reinterpret_cast<const char*>(data) + 1, size - 1);
  writeFile(itemFileName(), contents);

  qv::OpenFiles files;
  qv::ItemFile items(files);
  qv::ByteFile bytes(files);
  QV_FUZZ_CHECK(items.open(itemFileName()) == qv::Failure::none);
  QV_FUZZ_CHECK(bytes.open(itemFileName(), qv::kMustExist) == qv::Failure::none);
  checkByteAccess(bytes, contents);

  // A file that starts with a UTF-16 byte-order mark is refused as a whole, at every read.
  if (contents.starts_with("\xFF\xFE") || contents.starts_with("\xFE\xFF")) {
    QV_FUZZ_CHECK(items.isUtf16());
    QV_FUZZ_CHECK(items.readText().failure == qv::Failure::pathFileAccessError);
    QV_FUZZ_CHECK(items.readNumber().failure == qv::Failure::pathFileAccessError);
    return 0;
  }
  QV_FUZZ_CHECK(!items.isUtf16());

  // Every item read takes at least one byte, so the reads reach the end within the file's
  // length; past the end every read fails with 62 again.
  std::size_t textBytes = 0;
  std::size_t reads = 0;
  bool ended = false;
  for (; reads <= contents.size() + 2; ++reads) {
    const bool asNumber = ((pattern >> (reads % 8)) & 1U) != 0;
    qv::Failure failure = qv::Failure::none;
    if (asNumber) {
      const qv::Outcome<qv::Real> item = items.readNumber();
      failure = item.failure;
      QV_FUZZ_CHECK(item.ok() ? std::isfinite(item.value) : item.value == 0);
    } else {
      const qv::Outcome<qv::Text> item = items.readText();
      failure = item.failure;
      QV_FUZZ_CHECK(item.value.find('\x1a') == qv::Text::npos);
      textBytes += item.value.size();
    }
    QV_FUZZ_CHECK(failure == qv::Failure::none || failure == qv::Failure::overflow ||
                  failure == qv::Failure::inputPastEndOfFile);
    if (ended) {
      QV_FUZZ_CHECK(failure == qv::Failure::inputPastEndOfFile);
      break;
    }
    ended = failure == qv::Failure::inputPastEndOfFile;
  }
  QV_FUZZ_CHECK(ended);
  QV_FUZZ_CHECK(textBytes <= contents.size());
  files.closeAll();
  QV_FUZZ_CHECK(!items.isOpen() && !bytes.isOpen());
  return 0;
}
