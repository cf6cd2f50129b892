#include "files/file_channels.h"

#include <memory>
#include <string>
#include <string_view>

#include "base/cp437.h"
#include "base/number_syntax.h"
#include "files/item_reader.h"
#include "files/same_file.h"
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
  Channel(platform::FileSystem& fileSystemIn, Use how, int descriptorIn,
          const platform::FileStatus& status, const Text& nameIn)
      : fileSystem(fileSystemIn),
        use(how),
        descriptor(descriptorIn),
        name(nameIn),
        identity{status.device, status.inode},
        onDisk(identity),
        items(fileSystemIn, descriptorIn, status.size) {}
  ~Channel() {
    fileSystem.close(descriptor);
    if (!temporaryName.empty()) {
      fileSystem.remove(temporaryName);
    }
    // Last, so that a signal held back meanwhile finds the files closed and removed.
    if (holdsSignals) {
      platform::releaseRunEndingSignals();
    }
  }
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  platform::FileSystem& fileSystem;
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
bool stillNamed(platform::FileSystem& fileSystem, const Text& name, const FileIdentity& identity) {
  const platform::FileStatus now = fileSystem.statusByName(name);
  return now.error == 0 && FileIdentity{now.device, now.inode} == identity;
}

}  // namespace

FileChannels::FileChannels(platform::FileSystem& fileSystem) : fileSystem_(fileSystem) {}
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
  const platform::FileStatus status = fileSystem_.status(descriptor);
  const Failure unusable = unusableFile(status);
  if (unusable != Failure::none) {
    fileSystem_.close(descriptor);
    return unusable;
  }
  channels_[static_cast<std::size_t>(channel)] =
      std::make_unique<Channel>(fileSystem_, use, descriptor, status, name);
  return Failure::none;
}

Failure FileChannels::openItemFile(const Text& name, int channel) {
  const Failure problem = openingProblem(name, channel);
  if (problem != Failure::none) {
    return problem;
  }
  const std::string systemName = fileSystemNameOf(name);
  const platform::OpenedFile opened = fileSystem_.open(systemName, platform::FileAccess::readOnly,
                                                       kMustExist, platform::SymbolicLinks::follow);
  if (opened.descriptor < 0) {
    return openFailure(opened.error, systemName);
  }
  return install(channel, Use::items, opened.descriptor, systemName);
}

Failure FileChannels::openByteFile(const Text& name, int channel, platform::MissingFile missing) {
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
    opened = fileSystem_.open(systemName, access, missing, platform::SymbolicLinks::follow);
    if (opened.descriptor >= 0 || !refusesAccess(opened.error)) {
      break;
    }
  }
  if (opened.descriptor < 0) {
    const Failure failure = openFailure(opened.error, systemName);
    // A file that was to be created is never simply missing: what is missing is a directory
    // on its way, such as the one a dangling link points into.
    return missing == kCreatesMissing && failure == Failure::fileNotFound ? Failure::pathNotFound
                                                                          : failure;
  }
  // A file that cannot be read can be neither shown nor checked, and its writes would go
  // unseen: it is not used at all.
  if (granted == platform::FileAccess::writeOnly) {
    fileSystem_.close(opened.descriptor);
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
    existing = fileSystem_.open(systemName, access, kMustExist, platform::SymbolicLinks::refuse);
    if (existing.descriptor >= 0 || !refusesAccess(existing.error)) {
      break;
    }
  }
  platform::FileStatus replaced;
  if (existing.descriptor >= 0) {
    replaced = fileSystem_.status(existing.descriptor);
    fileSystem_.close(existing.descriptor);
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
  const platform::TemporaryFile created = fileSystem_.createBeside(systemName);
  if (created.descriptor < 0) {
    platform::releaseRunEndingSignals();
    const Failure failure = openFailure(created.error, created.name);
    return failure == Failure::fileNotFound ? Failure::pathNotFound : failure;
  }
  const platform::FileStatus fresh = fileSystem_.status(created.descriptor);
  int error = fresh.error;
  if (error == 0 && existing.descriptor >= 0) {
    error = fileSystem_.takeOwnerAndPermissionsOf(created.descriptor, replaced);
  }
  if (error != 0) {
    fileSystem_.close(created.descriptor);
    fileSystem_.remove(created.name);
    platform::releaseRunEndingSignals();
    return transferFailure(error);
  }
  auto opened =
      std::make_unique<Channel>(fileSystem_, Use::bytes, created.descriptor, fresh, created.name);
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
  const int flushed = fileSystem_.flush(replacement.descriptor);
  if (flushed != 0) {
    return transferFailure(flushed);
  }
  // The new name is on the disk only once the directory that holds it is. The directory is
  // opened before the rename: a directory that cannot be opened (one the user may write but
  // not read, no descriptor left) refuses the export while the old file still has the name.
  const platform::OpenedFile directory = fileSystem_.openDirectory(replacement.replacedName);
  if (directory.descriptor < 0) {
    return openFailure(directory.error, platform::directoryOf(replacement.replacedName));
  }
  const int renamed = fileSystem_.rename(replacement.temporaryName, replacement.replacedName);
  if (renamed != 0) {
    fileSystem_.close(directory.descriptor);
    return transferFailure(renamed);
  }
  replacement.temporaryName.clear();
  const int directoryFlushed = fileSystem_.flushDirectory(directory.descriptor);
  fileSystem_.close(directory.descriptor);
  return transferFailure(directoryFlushed);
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
      fileSystem_.read(open.value->descriptor, offset.value, bytes.data(), count);
  if (got.error != 0) {
    return Outcome<Text>::failed(transferFailure(got.error));
  }
  return {std::move(bytes)};
}

Failure FileChannels::writeBytesAt(int channel, double position, const Text& bytes) {
  return writeCountedAt(channel, position, bytes).failure;
}

Written FileChannels::writeCountedAt(int channel, double position, const Text& bytes) {
  const Outcome<Channel*> open = channelFor(channel, Use::bytes);
  if (!open.ok()) {
    return {open.failure, 0};
  }
  const Outcome<std::uint64_t> offset = offsetOf(position);
  if (!offset.ok()) {
    return {offset.failure, 0};
  }
  if (bytes.empty()) {
    return {Failure::none, 0};
  }
  // A file replaced under its name (a copy moved over it) would take the bytes where nobody
  // will ever read them again.
  if (!stillNamed(fileSystem_, open.value->name, open.value->onDisk)) {
    return {Failure::pathFileAccessError, 0};
  }
  const platform::Transfer put =
      fileSystem_.write(open.value->descriptor, offset.value, bytes.data(), bytes.size());
  if (put.error != 0) {
    return {transferFailure(put.error), put.count};
  }
  // The file took fewer bytes without saying why: the disk is full.
  if (put.count < bytes.size()) {
    return {Failure::diskFull, put.count};
  }
  return {Failure::none, put.count};
}

bool FileChannels::refusesWrites(int channel) const {
  const Channel* open = channelAt(channel);
  return open != nullptr && open->readOnly;
}

Failure FileChannels::lock(int channel, platform::LockKind kind) {
  const Outcome<Channel*> open = channelFor(channel, Use::bytes);
  if (!open.ok()) {
    return open.failure;
  }
  Channel& locked = *open.value;
  if (!locked.locked) {
    const int error = fileSystem_.lock(locked.descriptor, kind, kLockWaitMs);
    if (error != 0 && !offersNoLocks(error)) {
      return transferFailure(error);
    }
    locked.locked = error == 0;
  }
  return Failure::none;
}

Failure FileChannels::lockForReading(int channel) {
  return lock(channel, platform::LockKind::shared);
}

Failure FileChannels::beginChange(int channel) {
  const Failure locked = lock(channel, platform::LockKind::exclusive);
  if (locked != Failure::none) {
    return locked;
  }
  Channel& changed = *channelAt(channel);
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
  return transferFailure(fileSystem_.flush(open.value->descriptor));
}

void FileChannels::endChange(int channel) {
  Channel* changed = channelAt(channel);
  if (changed == nullptr) {
    return;
  }
  if (changed->locked) {
    fileSystem_.unlock(changed->descriptor);
    changed->locked = false;
  }
  if (changed->holdsSignals) {
    platform::releaseRunEndingSignals();
    changed->holdsSignals = false;
  }
}

bool FileChannels::mayNameOneFile(const Text& first, const Text& second) const {
  return qv::mayNameOneFile(fileSystem_, first, second);
}

std::optional<FileIdentity> FileChannels::identityOf(int channel) const {
  const Channel* open = channelAt(channel);
  if (open == nullptr) {
    return std::nullopt;
  }
  return open->identity;
}

int FileChannels::reserveChannel() {
  for (int channel = kFirstChannel; channel <= kLastChannel; ++channel) {
    const auto slot = static_cast<std::size_t>(channel);
    if (!reserved_[slot] && channels_[slot] == nullptr) {
      reserved_[slot] = true;
      return channel;
    }
  }
  return 0;
}

void FileChannels::releaseChannel(int channel) {
  if (!isChannelNumber(channel)) {
    return;
  }
  const auto slot = static_cast<std::size_t>(channel);
  channels_[slot].reset();
  reserved_[slot] = false;
}

void FileChannels::closeAllFiles() {
  for (auto& channel : channels_) {
    channel.reset();
  }
}

}  // namespace qv
