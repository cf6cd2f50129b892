/*
 * Each call goes to the inner file system first, and the calls that are noted then leave a name
 * and an error in one slot, last_, which the next noted call overwrites. Calls given a descriptor
 * find their name in names_, filled by the calls that open or create a file and cleared by close.
 * The caller gets the inner result unchanged; only the note can differ from it.
 */
#include "files/file_witness.h"

namespace qv {

FileWitness::FileWitness(platform::FileSystem& inner) : inner_(inner) {}

// On false the argument is left untouched. last_ keeps its old content after a take, so it counts
// only while seen_ is true, which is why open tests both.
bool FileWitness::take(FileCallSeen& seen) {
  if (!seen_) {
    return false;
  }
  seen = last_;
  seen_ = false;
  return true;
}

void FileWitness::seeName(const std::string& name, int error) {
  last_ = {name, error};
  seen_ = true;
}

// A descriptor missing from names_ changes nothing, so an earlier note stays for the next take.
void FileWitness::seeDescriptor(int descriptor, int error) {
  const auto known = names_.find(descriptor);
  if (known != names_.end()) {
    seeName(known->second, error);
  }
}

platform::OpenedFile FileWitness::open(const std::string& name, platform::FileAccess access,
                                       platform::MissingFile missing,
                                       platform::SymbolicLinks links) {
  const platform::OpenedFile opened = inner_.open(name, access, missing, links);
  if (opened.descriptor >= 0) {
    names_[opened.descriptor] = name;
    // The open before it, of the same name, asked for more and was refused.
    if (access == platform::FileAccess::readOnly && seen_ && last_.name == name &&
        last_.error != 0) {
      // Say the open of "A" for writing failed with error 13, leaving last_ as {"A", 13}; if the
      // read-only open then gets descriptor 5, writeRefusals_[5] becomes 13. A take or a note of
      // another file between the two opens breaks this link.
      writeRefusals_[opened.descriptor] = last_.error;
    }
  }
  // Has to follow the test above: noted earlier, this open would be compared with itself.
  seeName(name, opened.error);
  return opened;
}

platform::FileStatus FileWitness::status(int descriptor) {
  const platform::FileStatus status = inner_.status(descriptor);
  seeDescriptor(descriptor, status.error);
  return status;
}

platform::FileStatus FileWitness::statusByName(const std::string& name) {
  // Not seen: a name is looked up to tell a missing file from a missing directory after an
  // open failed, or to check that it still leads to the file open under it; the file and the
  // reason of the step are the open's, or the open file's.
  return inner_.statusByName(name);
}

platform::Transfer FileWitness::read(int descriptor, std::uint64_t offset, char* buffer,
                                     std::size_t count) {
  const platform::Transfer done = inner_.read(descriptor, offset, buffer, count);
  seeDescriptor(descriptor, done.error);
  return done;
}

platform::Transfer FileWitness::write(int descriptor, std::uint64_t offset, const char* bytes,
                                      std::size_t count) {
  const platform::Transfer done = inner_.write(descriptor, offset, bytes, count);
  const auto refusal = writeRefusals_.find(descriptor);
  // With a refusal of 13 kept and a write failing with 9, the note says 13 while the caller still
  // gets 9. A write that succeeds is noted with 0 whatever is kept.
  seeDescriptor(descriptor,
                done.error != 0 && refusal != writeRefusals_.end() ? refusal->second : done.error);
  return done;
}

void FileWitness::close(int descriptor) {
  inner_.close(descriptor);
  names_.erase(descriptor);
  // Descriptor numbers are reused, and open never clears an old refusal, so one left here would be
  // blamed on a later file.
  writeRefusals_.erase(descriptor);
}

int FileWitness::flush(int descriptor) {
  const int error = inner_.flush(descriptor);
  seeDescriptor(descriptor, error);
  return error;
}

int FileWitness::flushDirectory(int descriptor) {
  const int error = inner_.flushDirectory(descriptor);
  seeDescriptor(descriptor, error);
  return error;
}

int FileWitness::lock(int descriptor, platform::LockKind kind, int waitMs) {
  const int error = inner_.lock(descriptor, kind, waitMs);
  seeDescriptor(descriptor, error);
  return error;
}

void FileWitness::unlock(int descriptor) { inner_.unlock(descriptor); }

platform::OpenedFile FileWitness::openDirectory(const std::string& name) {
  const platform::OpenedFile opened = inner_.openDirectory(name);
  const std::string directory = platform::directoryOf(name);
  if (opened.descriptor >= 0) {
    names_[opened.descriptor] = directory;
  }
  seeName(directory, opened.error);
  return opened;
}

platform::TemporaryFile FileWitness::createBeside(const std::string& name) {
  const platform::TemporaryFile made = inner_.createBeside(name);
  if (made.descriptor >= 0) {
    names_[made.descriptor] = name;
  }
  seeName(name, made.error);
  return made;
}

int FileWitness::takeOwnerAndPermissionsOf(int descriptor, const platform::FileStatus& like) {
  const int error = inner_.takeOwnerAndPermissionsOf(descriptor, like);
  seeDescriptor(descriptor, error);
  return error;
}

int FileWitness::rename(const std::string& from, const std::string& to) {
  const int error = inner_.rename(from, to);
  // The target is noted, so a temporary file renamed to the name it was made beside goes by one
  // name throughout.
  seeName(to, error);
  return error;
}

// Leaves the slot alone, so removing a file after a failed step keeps that step's note for take.
void FileWitness::remove(const std::string& name) { inner_.remove(name); }

}  // namespace qv
