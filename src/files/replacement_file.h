#pragma once

#include <string>

#include "base/failure.h"
#include "base/texts.h"
#include "files/open_file.h"
#include "files/open_files.h"

namespace qv {

// A new file that is to take a name's place as a whole, so that the name holds its old file
// or the whole new one, never a part of it: the new level dump of an export.
//
// The calling sequence:
//
//   ReplacementFile dump(run.files);
//   if (!trap(dump.open(name))) ...        // a new, empty file beside the name
//   if (!trap(dump.writeAt(1, bytes))) ... // its bytes, written as to any byte file
//   if (!trap(dump.putInPlace())) ...      // on the disk, then under the name
//   dump.close();                          // or leave it to the scope's end
//
// The new file lives in the same directory as the name, under a name of its own, so that the
// rename that puts it in place stays on one file system and happens at once. Until then the
// name keeps the file it held (or stays free), whatever else fails.
//
// Error handling: every call returns its failure, with the system's error, and changes
// nothing visible under the name. A replacement that is closed, goes out of scope, or is
// closed with the run's files (an end of the run that does not unwind) before putInPlace
// succeeded removes its new file, and the directory is as it was. The run-ending signals are
// held from open until the replacement is closed, so that no signal can end the process
// between the new file's creation and its removal or its rename.
class ReplacementFile : public OpenFile {
 public:
  explicit ReplacementFile(OpenFiles& files) : OpenFile(files) {}
  ~ReplacementFile() override { close(); }

  // Creates the new, empty file for the name. The name is never opened through a symbolic
  // link (pathFileAccessError); a file it names must be a regular file that may be written
  // (else pathFileAccessError, as its writes would fail) and lends the new file its
  // permission bits and, where the system allows, its owner. identity() is that file's, so
  // that a copy of a file onto itself is told. Fails as ByteFile::open does, pathNotFound for
  // a missing directory.
  FileFailure open(const Text& name);
  // Writes all bytes at the 1-based position of the new file; failures as ByteFile::writeAt.
  FileFailure writeAt(double position, const Text& bytes) {
    return writeBytesAt(position, bytes).failure;
  }
  // Flushes the new file to the disk, opens its directory, renames the file over its name and
  // flushes the directory. Everything that can fail comes before the rename, which leaves the
  // file the name held until then in place; only a failed flush of the directory comes after
  // it, and then the new file has the name already. Flushes fail as writes do, a directory
  // that cannot be opened as an open does; badFileNameOrNumber while not open or once in
  // place.
  FileFailure putInPlace();

 private:
  void afterClosing() override;

  // The new file's own name until it is put in place, and the name it is to take.
  std::string temporaryName_;
  std::string replacedName_;
};

}  // namespace qv
