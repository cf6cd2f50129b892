#include "files/file_channels.h"

#include <memory>
#include <string>
#include <string_view>

#include "base/cp437.h"
#include "base/number_syntax.h"
#include "files/item_reader.h"
#include "files/system_errors.h"
#include "platform/file_system.h"

namespace qv {
namespace {

constexpr int kFirstChannel = 1;
constexpr int kLastChannel = 255;
bool isChannelNumber(int channel) { return channel >= kFirstChannel && channel <= kLastChannel; }

// Decides whether an opened file is one the channels can work on. A directory would open for
// reading and then fail every read; a FIFO could hold a read forever. Item files must be
// ordinary files, since a device such as /dev/zero would be one endless item.
Failure unusableFile(const platform::FileStatus& status, bool devicesAllowed) {
  if (status.error != 0) {
    return transferFailure(status.error);
  }
  const bool isDevice = status.kind == platform::FileKind::characterDevice ||
                        status.kind == platform::FileKind::blockDevice;
  if (status.kind == platform::FileKind::regular || (devicesAllowed && isDevice)) {
    return Failure::none;
  }
  return Failure::pathFileAccessError;
}

// The 0-based offset of a 1-based position given as a real.
Outcome<std::uint64_t> offsetOf(double position) {
  const Outcome<std::int32_t> whole = toWhole32(position);
  if (!whole.ok()) {
    return Outcome<std::uint64_t>::failed(whole.failure);
  }
  if (whole.value < 1) {
    return Outcome<std::uint64_t>::failed(Failure::badRecordNumber);
  }
  return {static_cast<std::uint64_t>(whole.value) - 1};
}

}  // namespace

struct FileChannels::Channel {
  Channel(Use how, int descriptorIn, const platform::FileStatus& status)
      : use(how),
        descriptor(descriptorIn),
        isDevice(status.kind != platform::FileKind::regular),
        identity{status.device, status.inode},
        items(descriptorIn) {}
  ~Channel() { platform::closeFile(descriptor); }
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  Use use;
  int descriptor;
  bool isDevice;
  FileIdentity identity;
  ItemReader items;
};

FileChannels::FileChannels() = default;
FileChannels::~FileChannels() = default;

FileChannels::Channel* FileChannels::channelAt(int channel) const {
  if (!isChannelNumber(channel)) {
    return nullptr;
  }
  return channels_[static_cast<std::size_t>(channel)].get();
}

Outcome<FileChannels::Channel*> FileChannels::channelFor(int channel, Use use) const {
  Channel* open = channelAt(channel);
  if (open == nullptr) {
    return Outcome<Channel*>::failed(Failure::badFileNameOrNumber);
  }
  if (open->use != use) {
    return Outcome<Channel*>::failed(Failure::badFileMode);
  }
  return {open};
}

Failure FileChannels::openingProblem(const Text& name, int channel) const {
  if (name.empty() || !isChannelNumber(channel)) {
    return Failure::badFileNameOrNumber;
  }
  if (channelAt(channel) != nullptr) {
    return Failure::fileAlreadyOpen;
  }
  // A C-string call would cut the name at the zero byte and open a different file.
  if (name.find('\0') != Text::npos) {
    return Failure::badFileName;
  }
  return Failure::none;
}

Failure FileChannels::install(int channel, Use use, int descriptor) {
  const platform::FileStatus status = platform::statusOf(descriptor);
  const Failure unusable = unusableFile(status, use == Use::bytes);
  if (unusable != Failure::none) {
    platform::closeFile(descriptor);
    return unusable;
  }
  channels_[static_cast<std::size_t>(channel)] = std::make_unique<Channel>(use, descriptor, status);
  return Failure::none;
}

Failure FileChannels::openItemFile(const Text& name, int channel) {
  const Failure problem = openingProblem(name, channel);
  if (problem != Failure::none) {
    return problem;
  }
  const std::string systemName = fileSystemNameOf(name);
  const platform::OpenedFile opened =
      platform::openFile(systemName, platform::FileAccess::readOnly, false);
  if (opened.descriptor < 0) {
    return openFailure(opened.error, systemName);
  }
  return install(channel, Use::items, opened.descriptor);
}

Failure FileChannels::openByteFile(const Text& name, int channel, bool createMissing) {
  const Failure problem = openingProblem(name, channel);
  if (problem != Failure::none) {
    return problem;
  }
  const std::string systemName = fileSystemNameOf(name);
  // The first access the system grants is kept, so a file that may only be read still opens.
  platform::OpenedFile opened;
  for (const platform::FileAccess access :
       {platform::FileAccess::readWrite, platform::FileAccess::writeOnly,
        platform::FileAccess::readOnly}) {
    opened = platform::openFile(systemName, access, createMissing);
    if (opened.descriptor >= 0 || !refusesAccess(opened.error)) {
      break;
    }
  }
  if (opened.descriptor < 0) {
    const Failure failure = openFailure(opened.error, systemName);
    // A file that was to be created is never simply missing: what is missing is a directory
    // on its way, such as the one a dangling link points into.
    return createMissing && failure == Failure::fileNotFound ? Failure::pathNotFound : failure;
  }
  return install(channel, Use::bytes, opened.descriptor);
}

Outcome<Text> FileChannels::readTextItem(int channel) {
  const Outcome<Channel*> open = channelFor(channel, Use::items);
  if (!open.ok()) {
    return Outcome<Text>::failed(open.failure);
  }
  return open.value->items.nextText();
}

Outcome<Real> FileChannels::readNumberItem(int channel) {
  const Outcome<Channel*> open = channelFor(channel, Use::items);
  if (!open.ok()) {
    return Outcome<Real>::failed(open.failure);
  }
  const Outcome<Text> item = open.value->items.nextNumberText();
  if (!item.ok()) {
    return Outcome<Real>::failed(item.failure);
  }
  return textToNumber(item.value);
}

Outcome<Text> FileChannels::readBytesAt(int channel, double position, std::size_t count) {
  const Outcome<Channel*> open = channelFor(channel, Use::bytes);
  if (!open.ok()) {
    return Outcome<Text>::failed(open.failure);
  }
  const Outcome<std::uint64_t> offset = offsetOf(position);
  if (!offset.ok()) {
    return Outcome<Text>::failed(offset.failure);
  }
  // Whatever the file does not have stays a zero byte.
  Text bytes(count, '\0');
  if (count == 0) {
    return {std::move(bytes)};
  }
  const platform::Transfer got =
      platform::readAt(open.value->descriptor, offset.value, bytes.data(), count);
  if (got.error != 0) {
    return Outcome<Text>::failed(transferFailure(got.error));
  }
  return {std::move(bytes)};
}

Failure FileChannels::writeBytesAt(int channel, double position, const Text& bytes) {
  const Outcome<Channel*> open = channelFor(channel, Use::bytes);
  if (!open.ok()) {
    return open.failure;
  }
  const Outcome<std::uint64_t> offset = offsetOf(position);
  if (!offset.ok()) {
    return offset.failure;
  }
  if (bytes.empty()) {
    return Failure::none;
  }
  const platform::Transfer put =
      platform::writeAt(open.value->descriptor, offset.value, bytes.data(), bytes.size());
  if (put.error != 0) {
    return transferFailure(put.error);
  }
  // The file took fewer bytes without saying why: a disk file is full, a device gave up.
  if (put.count < bytes.size()) {
    return open.value->isDevice ? Failure::deviceIoError : Failure::diskFull;
  }
  return Failure::none;
}

std::optional<FileIdentity> FileChannels::identityOf(int channel) const {
  const Channel* open = channelAt(channel);
  if (open == nullptr) {
    return std::nullopt;
  }
  return open->identity;
}

void FileChannels::closeAllFiles() {
  for (auto& channel : channels_) {
    channel.reset();
  }
}

}  // namespace qv
