// Placeholder implementations, replaced by the real file services.
#include "run/files.h"

namespace qv {

struct FileChannels::Channel {};

FileChannels::FileChannels() = default;
FileChannels::~FileChannels() = default;

Failure FileChannels::openItemFile(const Text&, int) { return Failure::fileNotFound; }
Outcome<Text> FileChannels::readTextItem(int) {
  return Outcome<Text>::failed(Failure::badFileNameOrNumber);
}
Outcome<Real> FileChannels::readNumberItem(int) {
  return Outcome<Real>::failed(Failure::badFileNameOrNumber);
}
Failure FileChannels::openByteFile(const Text&, int, bool) { return Failure::fileNotFound; }
Outcome<Text> FileChannels::readBytesAt(int, double, std::size_t) {
  return Outcome<Text>::failed(Failure::badFileNameOrNumber);
}
Failure FileChannels::writeBytesAt(int, double, const Text&) {
  return Failure::badFileNameOrNumber;
}
std::optional<FileIdentity> FileChannels::identityOf(int) const { return std::nullopt; }
void FileChannels::closeAllFiles() {}

}  // namespace qv
