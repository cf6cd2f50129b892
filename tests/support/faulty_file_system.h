#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_system.h"

namespace qv::test {

// The calls of the file layer, by kind, as FaultyFileSystem counts and fails them.
enum class FileCall {
  open,            // openFile, openDirectoryOf and createFileBeside
  status,          // statusOf and statusOfName
  read,            // readAt
  write,           // writeAt
  flushFile,       // flushFile on a file
  flushDirectory,  // flushFile on a directory opened with openDirectoryOf
  lock,            // lockFile (each call, however long it waits)
  rename,          // renameFile
};

// The system's file system, but one chosen call fails, or comes back short, at its Nth use of
// its kind (counted from 1): the seam under the file layer for the faults the machine
// cannot make on demand. It also counts every call, so a table can fail each in turn.
class FaultyFileSystem : public platform::FileSystem {
 public:
  struct Fault {
    FileCall call = FileCall::open;
    int nth = 1;
    int error = 0;  // the error number to fail with; 0 with shortCount for a short transfer
    // A read or write that moves only this many bytes (and then the error, if any).
    std::optional<std::size_t> shortCount;
    // Whether every call from the Nth on fails, not the Nth alone.
    bool fromNthOn = false;
  };

  // The Nth call of the kind fails with the error.
  static Fault failure(FileCall call, int nth, int error) {
    return {call, nth, error, std::nullopt, false};
  }
  // The Nth read or write moves count bytes, then fails with the error (0: stops there).
  static Fault shortened(FileCall call, int nth, std::size_t count, int error) {
    return {call, nth, error, count, false};
  }

  FaultyFileSystem() = default;
  explicit FaultyFileSystem(std::vector<Fault> faults) : faults_(std::move(faults)) {}
  // Every call of the kind fails with the error.
  static FaultyFileSystem failingEvery(FileCall call, int error) {
    return FaultyFileSystem({Fault{call, 1, error, std::nullopt, true}});
  }

  // One more fault, counted from the first call as the others; callsOf tells the next call's
  // number.
  void add(Fault fault) { faults_.push_back(fault); }
  int callsOf(FileCall call) const { return counts_[index(call)]; }
  // The wait each lock call was given, in milliseconds.
  const std::vector<int>& lockWaits() const { return lockWaits_; }
  // Whether the fault was met.
  bool struck() const { return struck_; }

  platform::OpenedFile open(const std::string& name, platform::FileAccess access,
                            platform::MissingFile missing, platform::SymbolicLinks links) override {
    if (const std::optional<int> error = failing(FileCall::open)) {
      return {-1, *error};
    }
    return platform::FileSystem::open(name, access, missing, links);
  }
  platform::OpenedFile openDirectory(const std::string& name) override {
    if (const std::optional<int> error = failing(FileCall::open)) {
      return {-1, *error};
    }
    return platform::FileSystem::openDirectory(name);
  }
  platform::TemporaryFile createBeside(const std::string& name) override {
    if (const std::optional<int> error = failing(FileCall::open)) {
      return {-1, "", *error};
    }
    return platform::FileSystem::createBeside(name);
  }
  platform::FileStatus status(int descriptor) override {
    if (const std::optional<int> error = failing(FileCall::status)) {
      platform::FileStatus failed;
      failed.error = *error;
      return failed;
    }
    return platform::FileSystem::status(descriptor);
  }
  platform::FileStatus statusByName(const std::string& name) override {
    if (const std::optional<int> error = failing(FileCall::status)) {
      platform::FileStatus failed;
      failed.error = *error;
      return failed;
    }
    return platform::FileSystem::statusByName(name);
  }
  platform::Transfer read(int descriptor, std::uint64_t offset, char* buffer,
                          std::size_t count) override {
    return transfer(FileCall::read, count, [&](std::size_t n) {
      return platform::FileSystem::read(descriptor, offset, buffer, n);
    });
  }
  platform::Transfer write(int descriptor, std::uint64_t offset, const char* bytes,
                           std::size_t count) override {
    return transfer(FileCall::write, count, [&](std::size_t n) {
      return platform::FileSystem::write(descriptor, offset, bytes, n);
    });
  }
  int flush(int descriptor) override {
    if (const std::optional<int> error = failing(FileCall::flushFile)) {
      return *error;
    }
    return platform::FileSystem::flush(descriptor);
  }
  int flushDirectory(int descriptor) override {
    if (const std::optional<int> error = failing(FileCall::flushDirectory)) {
      return *error;
    }
    return platform::FileSystem::flushDirectory(descriptor);
  }
  int lock(int descriptor, platform::LockKind kind, int waitMs) override {
    lockWaits_.push_back(waitMs);
    if (const std::optional<int> error = failing(FileCall::lock)) {
      return *error;
    }
    return platform::FileSystem::lock(descriptor, kind, waitMs);
  }
  int rename(const std::string& from, const std::string& to) override {
    if (const std::optional<int> error = failing(FileCall::rename)) {
      return *error;
    }
    return platform::FileSystem::rename(from, to);
  }

 private:
  static constexpr std::size_t kCalls = 8;
  static std::size_t index(FileCall call) { return static_cast<std::size_t>(call); }

  // Counts the call; the fault that strikes it, if any.
  const Fault* strikes(FileCall call) {
    const int nth = ++counts_[index(call)];
    for (const Fault& fault : faults_) {
      if (fault.call == call && (fault.fromNthOn ? nth >= fault.nth : nth == fault.nth)) {
        struck_ = true;
        return &fault;
      }
    }
    return nullptr;
  }
  std::optional<int> failing(FileCall call) {
    const Fault* fault = strikes(call);
    if (fault == nullptr) {
      return std::nullopt;
    }
    return fault->error;
  }
  template <class Move>
  platform::Transfer transfer(FileCall call, std::size_t count, Move move) {
    const Fault* fault = strikes(call);
    if (fault == nullptr) {
      return move(count);
    }
    if (!fault->shortCount) {
      return {0, fault->error};
    }
    platform::Transfer moved = move(std::min(count, *fault->shortCount));
    if (moved.error == 0) {
      moved.error = fault->error;
    }
    return moved;
  }

  std::vector<Fault> faults_;
  bool struck_ = false;
  std::array<int, kCalls> counts_{};
  std::vector<int> lockWaits_;
};

}  // namespace qv::test
