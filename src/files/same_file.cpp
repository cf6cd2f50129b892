#include "files/same_file.h"

#include <optional>
#include <string>

#include "base/cp437.h"
#include "files/open_file.h"

namespace qv {
namespace {

// The PC characters' Latin letters that have both cases: upper, then lower.
constexpr unsigned char kLatinPairs[][2] = {
    {0x80, 0x87},  // Ç ç
    {0x8E, 0x84},  // Ä ä
    {0x8F, 0x86},  // Å å
    {0x90, 0x82},  // É é
    {0x92, 0x91},  // Æ æ
    {0x99, 0x94},  // Ö ö
    {0x9A, 0x81},  // Ü ü
    {0xA5, 0xA4},  // Ñ ñ
};

char lowerOf(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 'A' && byte <= 'Z') {
    return static_cast<char>(byte - 'A' + 'a');
  }
  for (const auto& pair : kLatinPairs) {
    if (byte == pair[0]) {
      return static_cast<char>(pair[1]);
    }
  }
  return c;
}

std::optional<FileIdentity> identityOf(platform::FileSystem& fileSystem,
                                       const std::string& systemName) {
  const platform::FileStatus status = fileSystem.statusByName(systemName);
  if (status.error != 0) {
    return std::nullopt;
  }
  return FileIdentity{status.device, status.inode};
}

bool sameIdentity(const std::optional<FileIdentity>& first,
                  const std::optional<FileIdentity>& second) {
  return first && second && *first == *second;
}

}  // namespace

Text foldedCase(const Text& name) {
  Text folded = name;
  for (char& c : folded) {
    c = lowerOf(c);
  }
  return folded;
}

bool mayNameOneFile(platform::FileSystem& fileSystem, const Text& first, const Text& second) {
  const std::string firstName = fileSystemNameOf(first);
  const std::string secondName = fileSystemNameOf(second);
  if (sameIdentity(identityOf(fileSystem, firstName), identityOf(fileSystem, secondName))) {
    return true;
  }
  // The last names are compared as PC characters, whose letters fold; the bytes of a slash,
  // a backslash and a colon are the same in both spellings of a name.
  if (foldedCase(platform::lastNameOf(first)) != foldedCase(platform::lastNameOf(second))) {
    return false;
  }
  return sameIdentity(identityOf(fileSystem, platform::directoryOf(firstName)),
                      identityOf(fileSystem, platform::directoryOf(secondName)));
}

}  // namespace qv
