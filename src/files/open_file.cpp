/*
 * Keeps one descriptor from adoption to closing and reads and writes at positions in it. A derived
 * kind asks openingProblem first, opens the name itself and hands the descriptor to adopt or
 * adoptChecked, which also lists the file in files_; close undoes both. Failures pass through
 * failed(), so lastFailure_ holds the latest one even after later successes.
 */
#include "files/open_file.h"

#include <utility>

#include "base/number_syntax.h"

namespace qv {
namespace {

// The 0-based offset of a 1-based position given as a real.
Outcome<std::uint64_t> offsetOf(double position) {
  const Outcome<std::int32_t> whole = toWhole32(position);
  if (!whole.ok()) {
    return Outcome<std::uint64_t>::failed(whole.failure);
  }
  // Tested before the subtraction, which is unsigned: position 1 gives offset 0 and 513 gives 512,
  // but 0 would wrap round to a huge offset.
  if (whole.value < 1) {
    return Outcome<std::uint64_t>::failed(Failure::badRecordNumber);
  }
  return {static_cast<std::uint64_t>(whole.value) - 1};
}

FileIdentity identityOf(const platform::FileStatus& status) {
  return {status.device, status.inode};
}

}  // namespace

OpenFile::~OpenFile() {
  // The kinds have closed themselves by now; this is only a last guard.
  if (isOpen()) {
    // close() would not do more here: the derived part is already destroyed, so afterClosing would
    // reach only the empty base version.
    fileSystem().close(descriptor_);
    files_.drop(*this);
  }
}

std::optional<FileIdentity> OpenFile::identity() const {
  if (!isOpen()) {
    return std::nullopt;
  }
  return identity_;
}

void OpenFile::close() {
  if (!isOpen()) {
    return;
  }
  fileSystem().close(descriptor_);
  // Marked closed before the steps below, so a close() reached again from them returns at once
  // instead of closing a number the system may have given out anew.
  descriptor_ = -1;
  files_.drop(*this);
  afterClosing();
}

FileFailure OpenFile::failed(FileFailure failure) {
  if (!failure.ok()) {
    lastFailure_ = failure;
  }
  return failure;
}

FileFailure OpenFile::openingProblem(const Text& name) {
  if (name.empty()) {
    return failed(Failure::badFileNameOrNumber);
  }
  if (isOpen()) {
    return failed(Failure::fileAlreadyOpen);
  }
  if (name.find('\0') != Text::npos) {
    return failed(Failure::badFileName);
  }
  return Failure::none;
}

FileFailure OpenFile::adopt(int descriptor, const std::string& systemName) {
  // Asked of the descriptor, not the name, so the answer is about the file really opened even if
  // the name has since moved to another.
  const platform::FileStatus status = fileSystem().status(descriptor);
  if (status.error != 0 || status.kind != platform::FileKind::regular) {
    // descriptor_ is not set yet, so close() would not reach this descriptor; the caller must not
    // close it again.
    fileSystem().close(descriptor);
    return failed(status.error != 0 ? transferFailure(status.error)
                                    : FileFailure(Failure::pathFileAccessError));
  }
  adoptChecked(descriptor, systemName, status);
  return Failure::none;
}

void OpenFile::adoptChecked(int descriptor, const std::string& systemName,
                            const platform::FileStatus& status) {
  descriptor_ = descriptor;
  name_ = systemName;
  identity_ = identityOf(status);
  // standFor changes identity_ alone; onDisk_ stays with the descriptor's file, and stillNamed
  // compares against it.
  onDisk_ = identity_;
  sizeWhenOpened_ = status.size;
  files_.add(*this);
}

bool OpenFile::stillNamed() const {
  const platform::FileStatus now = fileSystem().statusByName(name_);
  return now.error == 0 && identityOf(now) == onDisk_;
}

Outcome<Text> OpenFile::readBytesAt(double position, std::size_t count) {
  if (!isOpen()) {
    return failedWith<Text>(Failure::badFileNameOrNumber);
  }
  const Outcome<std::uint64_t> offset = offsetOf(position);
  if (!offset.ok()) {
    return failedWith<Text>(offset.failure);
  }
  // Whatever the file does not have stays a zero byte.
  Text bytes(count, '\0');
  if (count == 0) {
    return {std::move(bytes)};
  }
  const platform::Transfer got = fileSystem().read(descriptor_, offset.value, bytes.data(), count);
  // A short read is no failure: 4 bytes from position 9 of a 10-byte file give its last two bytes
  // and two zero bytes.
  if (got.error != 0) {
    return failedWith<Text>(transferFailure(got.error));
  }
  return {std::move(bytes)};
}

Written OpenFile::writeBytesAt(double position, const Text& bytes) {
  if (!isOpen()) {
    return {failed(Failure::badFileNameOrNumber), 0};
  }
  const Outcome<std::uint64_t> offset = offsetOf(position);
  if (!offset.ok()) {
    return {failed(offset.failure), 0};
  }
  // Comes after the position check, so an empty write at position 0 still fails.
  if (bytes.empty()) {
    return {Failure::none, 0};
  }
  // A file replaced under its name (a copy moved over it) would take the bytes where nobody
  // will ever read them again.
  if (!stillNamed()) {
    return {failed(Failure::pathFileAccessError), 0};
  }
  const platform::Transfer put =
      fileSystem().write(descriptor_, offset.value, bytes.data(), bytes.size());
  if (put.error != 0) {
    // The count goes back with the failure too, since those bytes are already in the file.
    return {failed(transferFailure(put.error)), put.count};
  }
  // The file took fewer bytes without saying why: the disk is full.
  if (put.count < bytes.size()) {
    // If 60 of 100 bytes were taken, the result is diskFull with a count of 60; the rest is not
    // tried again.
    return {failed(Failure::diskFull), put.count};
  }
  return {Failure::none, put.count};
}

}  // namespace qv
