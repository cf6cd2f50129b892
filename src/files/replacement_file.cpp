#include "files/replacement_file.h"

#include "base/cp437.h"
#include "platform/signals.h"

namespace qv {

FileFailure ReplacementFile::open(const Text& name) {
  const FileFailure problem = openingProblem(name);
  if (!problem.ok()) {
    return problem;
  }
  const std::string systemName = fileSystemNameOf(name);
  // The file of that name, if there is one, is opened for writing first, so that a file the
  // user may not write is refused as its writes would be, and stays as it is.
  platform::OpenedFile existing;
  for (const platform::FileAccess access :
       {platform::FileAccess::readWrite, platform::FileAccess::writeOnly}) {
    existing = fileSystem().open(systemName, access, platform::MissingFile::mustExist,
                                 platform::SymbolicLinks::refuse);
    if (existing.descriptor >= 0 || !refusesAccess(existing.error)) {
      break;
    }
  }
  platform::FileStatus replaced;
  if (existing.descriptor >= 0) {
    replaced = fileSystem().status(existing.descriptor);
    fileSystem().close(existing.descriptor);
    if (replaced.error != 0) {
      return failed(transferFailure(replaced.error));
    }
    if (replaced.kind != platform::FileKind::regular) {
      return failed(Failure::pathFileAccessError);
    }
  } else {
    const FileFailure failure = openFailure(fileSystem(), existing.error, systemName);
    if (failure.failure != Failure::fileNotFound) {
      return failed(failure);
    }
  }
  platform::holdRunEndingSignals();
  const platform::TemporaryFile created = fileSystem().createBeside(systemName);
  if (created.descriptor < 0) {
    platform::releaseRunEndingSignals();
    const FileFailure failure = openFailure(fileSystem(), created.error, created.name);
    return failed(failure.failure == Failure::fileNotFound
                      ? FileFailure(Failure::pathNotFound, failure.systemError)
                      : failure);
  }
  const platform::FileStatus fresh = fileSystem().status(created.descriptor);
  int error = fresh.error;
  if (error == 0 && existing.descriptor >= 0) {
    error = fileSystem().takeOwnerAndPermissionsOf(created.descriptor, replaced);
  }
  if (error != 0) {
    fileSystem().close(created.descriptor);
    fileSystem().remove(created.name);
    platform::releaseRunEndingSignals();
    return failed(transferFailure(error));
  }
  adoptChecked(created.descriptor, created.name, fresh);
  temporaryName_ = created.name;
  replacedName_ = systemName;
  if (existing.descriptor >= 0) {
    standFor({replaced.device, replaced.inode});
  }
  return Failure::none;
}

FileFailure ReplacementFile::putInPlace() {
  if (!isOpen() || temporaryName_.empty()) {
    return failed(Failure::badFileNameOrNumber);
  }
  const int flushed = fileSystem().flush(descriptor());
  if (flushed != 0) {
    return failed(transferFailure(flushed));
  }
  // The new name is on the disk only once the directory that holds it is. The directory is
  // opened before the rename: a directory that cannot be opened (one the user may write but
  // not read, no descriptor left) refuses the export while the old file still has the name.
  const platform::OpenedFile directory = fileSystem().openDirectory(replacedName_);
  if (directory.descriptor < 0) {
    return failed(openFailure(fileSystem(), directory.error, platform::directoryOf(replacedName_)));
  }
  const int renamed = fileSystem().rename(temporaryName_, replacedName_);
  if (renamed != 0) {
    fileSystem().close(directory.descriptor);
    return failed(transferFailure(renamed));
  }
  temporaryName_.clear();
  const int directoryFlushed = fileSystem().flushDirectory(directory.descriptor);
  fileSystem().close(directory.descriptor);
  return failed(transferFailure(directoryFlushed));
}

void ReplacementFile::afterClosing() {
  if (!temporaryName_.empty()) {
    fileSystem().remove(temporaryName_);
    temporaryName_.clear();
  }
  replacedName_.clear();
  // Last, so that a signal held back meanwhile finds the file closed and removed.
  platform::releaseRunEndingSignals();
}

}  // namespace qv
