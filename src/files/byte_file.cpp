#include "files/byte_file.h"

#include <string>

#include "base/cp437.h"
#include "platform/signals.h"

namespace qv {
namespace {

// How long a change waits for another program's lock on the file before it gives up.
constexpr int kLockWaitMs = 1000;

}  // namespace

FileFailure ByteFile::open(const Text& name, platform::MissingFile missing) {
  const FileFailure problem = openingProblem(name);
  if (!problem.ok()) {
    return problem;
  }
  const std::string systemName = fileSystemNameOf(name);
  // The first access the system grants is kept, so a file that may only be read still opens,
  // and so does one that another program holds but lets others read (a viewer, an emulator).
  platform::OpenedFile opened;
  platform::FileAccess granted = platform::FileAccess::readWrite;
  bool heldElsewhere = false;
  for (const platform::FileAccess access :
       {platform::FileAccess::readWrite, platform::FileAccess::writeOnly,
        platform::FileAccess::readOnly}) {
    granted = access;
    opened = fileSystem().open(systemName, access, missing, platform::SymbolicLinks::follow);
    if (opened.descriptor >= 0) {
      break;
    }
    if (isHeldElsewhere(opened.error)) {
      heldElsewhere = true;
    } else if (!refusesAccess(opened.error)) {
      break;
    }
  }
  if (opened.descriptor < 0) {
    const FileFailure failure = openFailure(fileSystem(), opened.error, systemName);
    // A file that was to be created is never simply missing: what is missing is a directory
    // on its way, such as the one a dangling link points into.
    if (missing == kCreatesMissing && failure.failure == Failure::fileNotFound) {
      return failed({Failure::pathNotFound, failure.systemError});
    }
    return failed(failure);
  }
  // A file that cannot be read can be neither shown nor checked, and its writes would go
  // unseen: it is not used at all.
  if (granted == platform::FileAccess::writeOnly) {
    fileSystem().close(opened.descriptor);
    return failed(heldElsewhere ? Failure::permissionDenied : Failure::pathFileAccessError);
  }
  const FileFailure adopted = adopt(opened.descriptor, systemName);
  if (adopted.ok()) {
    readOnly_ = granted == platform::FileAccess::readOnly;
    heldElsewhere_ = heldElsewhere && readOnly_;
  }
  return adopted;
}

Outcome<std::uint64_t> ByteFile::size() {
  if (!isOpen()) {
    return failedWith<std::uint64_t>(Failure::badFileNameOrNumber);
  }
  const platform::FileStatus status = fileSystem().status(descriptor());
  if (status.error != 0) {
    return failedWith<std::uint64_t>(transferFailure(status.error));
  }
  return {status.size};
}

Written ByteFile::writeAt(double position, const Text& bytes) {
  Written written = writeBytesAt(position, bytes);
  // Opened for reading only because another program holds the file: its refused write is told
  // as held, as the open would have been.
  if (heldElsewhere_ && written.count == 0 &&
      written.failure.failure == Failure::pathFileAccessError) {
    written.failure = failed({Failure::permissionDenied, written.failure.systemError});
  }
  return written;
}

FileFailure ByteFile::lock(platform::LockKind kind) {
  if (!isOpen()) {
    return failed(Failure::badFileNameOrNumber);
  }
  if (!locked_) {
    const int error = fileSystem().lock(descriptor(), kind, kLockWaitMs);
    if (error != 0 && !offersNoLocks(error)) {
      return failed(transferFailure(error));
    }
    locked_ = error == 0;
  }
  return Failure::none;
}

void ByteFile::unlock() {
  if (locked_) {
    fileSystem().unlock(descriptor());
    locked_ = false;
  }
}

FileFailure ByteFile::beginChange() {
  const FileFailure locked = lock(platform::LockKind::exclusive);
  if (!locked.ok()) {
    return locked;
  }
  if (!holdsSignals_) {
    platform::holdRunEndingSignals();
    holdsSignals_ = true;
  }
  return Failure::none;
}

void ByteFile::endChange() {
  unlock();
  if (holdsSignals_) {
    platform::releaseRunEndingSignals();
    holdsSignals_ = false;
  }
}

FileFailure ByteFile::flush() {
  if (!isOpen()) {
    return failed(Failure::badFileNameOrNumber);
  }
  // Nothing was written through a file opened for reading only; a read-only file system
  // may not even offer a flush (EINVAL), which would turn the read-back's proof into a failure.
  if (readOnly_) {
    return Failure::none;
  }
  return failed(transferFailure(fileSystem().flush(descriptor())));
}

void ByteFile::afterClosing() {
  // The lock went with the descriptor.
  locked_ = false;
  readOnly_ = false;
  heldElsewhere_ = false;
  if (holdsSignals_) {
    holdsSignals_ = false;
    platform::releaseRunEndingSignals();
  }
}

}  // namespace qv
