#include "files/file_channels.h"

#include <memory>
#include <string>
#include <string_view>

#include "base/cp437.h"
#include "base/number_syntax.h"
#include "files/item_reader.h"
#include "files/system_errors.h"
#include "platform/file_system.h"
#include "platform/signals.h"

namespace qv {
namespace {

constexpr int kFirstChannel = 1;
constexpr int kLastChannel = 255;
bool isChannelNumber(int channel) { return channel >= kFirstChannel && channel <= kLastChannel; }

// Decides whether an opened file is one the channels can work on. A directory would open for
// reading and then fail every read; a FIFO could hold a read forever; a device such as
// /dev/zero would be one endless item, and a terminal or /dev/full takes writes that cannot be
// read back.
Failure unusableFile(const platform::FileStatus& status) {
  if (status.error != 0) {
    return transferFailure(status.error);
  }
  return status.kind == platform::FileKind::regular ? Failure::none : Failure::pathFileAccessError;
}

// How long a change waits for another program's lock on the file before it gives up.
constexpr int kLockWaitMs = 1000;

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
  Channel(Use how, int descriptorIn, const platform::FileStatus& status, const Text& nameIn)
      : use(how),
        descriptor(descriptorIn),
        name(nameIn),
        identity{status.device, status.inode},
        onDisk(identity),
        items(descriptorIn) {}
  ~Channel() {
    platform::closeFile(descriptor);
    if (!temporaryName.empty()) {
      platform::removeFile(temporaryName);
    }
    // Last, so that a signal held back meanwhile finds the files closed and removed.
    if (holdsSignals) {
      platform::releaseRunEndingSignals();
    }
  }
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  Use use;
  int descriptor;
  // The name the file was opened by, as the file system spells it; a write checks that it
  // still leads to the file.
  Text name;
  // The file as identityOf tells it; the file the descriptor holds.
  FileIdentity identity;
  FileIdentity onDisk;
  bool readOnly = false;
  bool locked = false;
  bool holdsSignals = false;
  // A replacement's own name until it is put in place, and the name it is to take.
  Text temporaryName;
  Text replacedName;
  ItemReader items;
};

namespace {

// Whether the name still leads to the file that was opened by it.
bool stillNamed(const Text& name, const FileIdentity& identity) {
  const platform::FileStatus now = platform::statusOfName(name);
  return now.error == 0 && FileIdentity{now.device, now.inode} == identity;
}

}  // namespace

FileChannels::FileChannels() : FileChannels(platform::flushFile) {}
FileChannels::FileChannels(DiskFlush flush) : flush_(flush) {}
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

Failure FileChannels::install(int channel, Use use, int descriptor, const Text& name) {
  const platform::FileStatus status = platform::statusOf(descriptor);
  const Failure unusable = unusableFile(status);
  if (unusable != Failure::none) {
    platform::closeFile(descriptor);
    return unusable;
  }
  channels_[static_cast<std::size_t>(channel)] =
      std::make_unique<Channel>(use, descriptor, status, name);
  return Failure::none;
}

Failure FileChannels::openItemFile(const Text& name, int channel) {
  const Failure problem = openingProblem(name, channel);
  if (problem != Failure::none) {
    return problem;
  }
  const std::string systemName = fileSystemNameOf(name);
  const platform::OpenedFile opened =
      platform::openFile(systemName, platform::FileAccess::readOnly, kMustExist);
  if (opened.descriptor < 0) {
    return openFailure(opened.error, systemName);
  }
  return install(channel, Use::items, opened.descriptor, systemName);
}

Failure FileChannels::openByteFile(const Text& name, int channel, bool createMissing) {
  const Failure problem = openingProblem(name, channel);
  if (problem != Failure::none) {
    return problem;
  }
  const std::string systemName = fileSystemNameOf(name);
  // The first access the system grants is kept, so a file that may only be read still opens.
  platform::OpenedFile opened;
  platform::FileAccess granted = platform::FileAccess::readWrite;
  for (const platform::FileAccess access :
       {platform::FileAccess::readWrite, platform::FileAccess::writeOnly,
        platform::FileAccess::readOnly}) {
    granted = access;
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
  // A file that cannot be read can be neither shown nor checked, and its writes would go
  // unseen: it is not used at all.
  if (granted == platform::FileAccess::writeOnly) {
    platform::closeFile(opened.descriptor);
    return Failure::pathFileAccessError;
  }
  const Failure installed = install(channel, Use::bytes, opened.descriptor, systemName);
  if (installed == Failure::none) {
    channelAt(channel)->readOnly = granted == platform::FileAccess::readOnly;
  }
  return installed;
}

Failure FileChannels::openReplacement(const Text& name, int channel) {
  const Failure problem = openingProblem(name, channel);
  if (problem != Failure::none) {
    return problem;
  }
  const std::string systemName = fileSystemNameOf(name);
  // The file of that name, if there is one, is opened for writing first, so that a file the
  // user may not write is refused as its writes would be, and stays as it is.
  platform::OpenedFile existing;
  for (const platform::FileAccess access :
       {platform::FileAccess::readWrite, platform::FileAccess::writeOnly}) {
    existing = platform::openFile(systemName, access, false, false);
    if (existing.descriptor >= 0 || !refusesAccess(existing.error)) {
      break;
    }
  }
  platform::FileStatus replaced;
  if (existing.descriptor >= 0) {
    replaced = platform::statusOf(existing.descriptor);
    platform::closeFile(existing.descriptor);
    const Failure unusable = unusableFile(replaced);
    if (unusable != Failure::none) {
      return unusable;
    }
  } else {
    const Failure failure = openFailure(existing.error, systemName);
    if (failure != Failure::fileNotFound) {
      return failure;
    }
  }
  platform::holdRunEndingSignals();
  const platform::TemporaryFile created = platform::createFileBeside(systemName);
  if (created.descriptor < 0) {
    platform::releaseRunEndingSignals();
    const Failure failure = openFailure(created.error, created.name);
    return failure == Failure::fileNotFound ? Failure::pathNotFound : failure;
  }
  const platform::FileStatus fresh = platform::statusOf(created.descriptor);
  if (existing.descriptor >= 0) {
    const int error = platform::takeOwnerAndPermissions(created.descriptor, replaced);
    if (error != 0) {
      platform::closeFile(created.descriptor);
      platform::removeFile(created.name);
      platform::releaseRunEndingSignals();
      return transferFailure(error);
    }
  }
  auto opened = std::make_unique<Channel>(Use::bytes, created.descriptor, fresh, created.name);
  opened->holdsSignals = true;
  opened->temporaryName = created.name;
  opened->replacedName = systemName;
  // Copying a file onto itself is told by the file the name held before.
  if (existing.descriptor >= 0) {
    opened->identity = {replaced.device, replaced.inode};
  }
  channels_[static_cast<std::size_t>(channel)] = std::move(opened);
  return Failure::none;
}

Failure FileChannels::putInPlace(int channel) {
  const Outcome<Channel*> open = channelFor(channel, Use::bytes);
  if (!open.ok()) {
    return open.failure;
  }
  Channel& replacement = *open.value;
  if (replacement.temporaryName.empty()) {
    return Failure::badFileMode;
  }
  int error = flush_(replacement.descriptor);
  if (error == 0) {
    error = platform::renameFile(replacement.temporaryName, replacement.replacedName);
  }
  if (error != 0) {
    return transferFailure(error);
  }
  replacement.temporaryName.clear();
  // The new name is on the disk only once the directory that holds it is.
  const platform::OpenedFile directory = platform::openDirectoryOf(replacement.replacedName);
  if (directory.descriptor < 0) {
    return transferFailure(directory.error);
  }
  error = flush_(directory.descriptor);
  platform::closeFile(directory.descriptor);
  return transferFailure(error);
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
  // A file replaced under its name (a copy moved over it) would take the bytes where nobody
  // will ever read them again.
  if (!stillNamed(open.value->name, open.value->onDisk)) {
    return Failure::pathFileAccessError;
  }
  const platform::Transfer put =
      platform::writeAt(open.value->descriptor, offset.value, bytes.data(), bytes.size());
  if (put.error != 0) {
    return transferFailure(put.error);
  }
  // The file took fewer bytes without saying why: the disk is full.
  if (put.count < bytes.size()) {
    return Failure::diskFull;
  }
  return Failure::none;
}

bool FileChannels::refusesWrites(int channel) const {
  const Channel* open = channelAt(channel);
  return open != nullptr && open->readOnly;
}

Failure FileChannels::beginChange(int channel) {
  const Outcome<Channel*> open = channelFor(channel, Use::bytes);
  if (!open.ok()) {
    return open.failure;
  }
  Channel& changed = *open.value;
  if (!changed.locked) {
    const int error = platform::lockExclusive(changed.descriptor, kLockWaitMs);
    if (error != 0 && !offersNoLocks(error)) {
      return transferFailure(error);
    }
    changed.locked = error == 0;
  }
  if (!changed.holdsSignals) {
    platform::holdRunEndingSignals();
    changed.holdsSignals = true;
  }
  return Failure::none;
}

Failure FileChannels::flushChanges(int channel) {
  const Outcome<Channel*> open = channelFor(channel, Use::bytes);
  if (!open.ok()) {
    return open.failure;
  }
  // Nothing was written through a file opened for reading only; a read-only file system
  // may not even offer a flush (EINVAL), which would turn the read-back's proof into a failure.
  if (open.value->readOnly) {
    return Failure::none;
  }
  return transferFailure(flush_(open.value->descriptor));
}

void FileChannels::endChange(int channel) {
  Channel* changed = channelAt(channel);
  if (changed == nullptr) {
    return;
  }
  if (changed->locked) {
    platform::unlockFile(changed->descriptor);
    changed->locked = false;
  }
  if (changed->holdsSignals) {
    platform::releaseRunEndingSignals();
    changed->holdsSignals = false;
  }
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
