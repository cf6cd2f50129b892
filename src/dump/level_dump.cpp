#include "dump/level_dump.h"

#include <optional>

#include "base/number_format.h"
#include "base/run_end.h"
#include "data/located_level.h"
#include "files/byte_file.h"
#include "files/replacement_file.h"
#include "files/same_file.h"

namespace qv {
namespace {

// Ends the run when a step did not complete: for the steps after which the export has
// nothing sound left to do, once the trap has reported why.
void endRunUnless(RunContext& run, bool stepCompleted) {
  if (!stepCompleted) {
    endRun(run.trap.endStatus());
  }
}

// The level name, the level number as typed (5.5 stays 5.5, 007 becomes 7) and ".ono".
Text dumpFileNameOf(const Text& levelName, Real levelNumber) {
  const Text number = trimLeft(trimRight(numberToText(levelNumber)));
  return levelName + number + ".ono";
}

// Copying a file onto itself would overwrite the record while it is being read:
// What the caller is told of a dump name refused because it may be a file of the run's own.
constexpr CallerReason kFileOfTheRunReason{
    "the ROM image or a data file, under this or another spelling: an export never writes them"};
constexpr CallerReason kRomImageReason{
    "the ROM image under another name: an export never "
    "writes it"};

// pathFileAccessError when the ROM image and the dump are one file, whatever names they were
// opened by.
Failure refuseOneFileForBoth(const ByteFile& romFile, const ReplacementFile& dumpFile) {
  const std::optional<FileIdentity> rom = romFile.identity();
  const std::optional<FileIdentity> dump = dumpFile.identity();
  return rom && dump && *rom == *dump ? Failure::pathFileAccessError : Failure::none;
}

// A dump name that may lead to the ROM image or to a data file, under another spelling too
// (a file system that ignores case): pathFileAccessError, before anything is created.
Failure refuseFileOfTheRun(const OpenFiles& files, const Text& romName, const Text& dumpName) {
  if (mayNameOneFile(files.fileSystem(), dumpName, romName)) {
    return Failure::pathFileAccessError;
  }
  return refuseDataFile(files, dumpName);
}

// Opens the named file for the signature check when it exists. A name that does not exist
// is no dump either: nothing is created and nothing reported. Returns whether it is open.
bool openIfExisting(RunContext& run, const Text& name, ByteFile& file) {
  const Failure opening = file.open(name, kMustExist);
  return opening != Failure::fileNotFound && run.trap(opening);
}

}  // namespace

void exportLevelDump(RunContext& run, const LevelIndex& levels) {
  const Text levelFileName = run.console.askText("original quorvanestone rom");
  const Text levelName = run.console.askText("6 letter level name");
  const LocatedLevel level = askLocatedLevel(run, levels);
  const Text dumpFileName = dumpFileNameOf(levelName, level.levelNumber);
  // The ROM image is opened before the dump is touched, so that a ROM image that is missing
  // (the trap ends the run) or cannot be opened leaves no dump behind. The dump is written
  // into a new file beside its name, which takes the name only once every byte is in it: a
  // failed export leaves the directory as it was. Every failure is reported and ends the run:
  // a dump with a stale or a missing byte must not be announced as a success.
  ByteFile romFile(run.files);
  ReplacementFile dumpFile(run.files);
  endRunUnless(
      run, run.trap(romFile.open(levelFileName, kMustExist), FileToOpen::levelFile(levelFileName)));
  endRunUnless(run, run.trap(refuseFileOfTheRun(run.files, levelFileName, dumpFileName),
                             dumpFileName, kFileOfTheRunReason));
  endRunUnless(run, run.trap(dumpFile.open(dumpFileName)));
  endRunUnless(run,
               run.trap(refuseOneFileForBoth(romFile, dumpFile), dumpFileName, kRomImageReason));
  // The whole record with one read, under the shared lock that an edit of another run waits
  // for: the copy holds the record as it was before that edit or after it, never between two
  // of its bytes. Bytes behind the end of the ROM image read as zeros.
  Text record;
  {
    const ByteFile::SharedRead reading(romFile);
    endRunUnless(run, run.trap(reading.begun()));
    endRunUnless(run, run.trap.assign(record, romFile.readAt(level.recordBase, kRecordLength)));
  }
  // The dump is the signature and the record, written with one write.
  run.console.writeOut();
  endRunUnless(run, run.trap(dumpFile.writeAt(1, Text(kDumpSignature) + record)));
  endRunUnless(run, run.trap(dumpFile.putInPlace()));
  romFile.close();
  dumpFile.close();
  run.console.printText("success!", kEndsLine);
  endRun(run.trap.endStatus());
}

LevelLocation openLevelDump(RunContext& run) {
  run.console.printText("", kEndsLine);
  const Text dumpFileName = run.console.askText("indivdual level name");
  ByteFile dumpFile(run.files);
  const bool isOpen = openIfExisting(run, dumpFileName, dumpFile);
  Text header(kDumpSignature.size(), ' ');
  // A file that could not be opened has been reported once; its read would only say so again.
  if (isOpen) {
    run.trap.assign(header, dumpFile.readAt(1, header.size()));
  }
  if (header == kDumpSignature) {
    run.console.printText("sucess", kEndsLine);
    dumpFile.close();
    return {dumpFileName, static_cast<Real>(kDumpRecordBase), LevelFileKind::dump};
  }
  run.console.printText("Not a level dump!", kEndsLine);
  run.trap.noteFailure(dumpFileName, "Not a level dump!");
  endRun(run.trap.endStatus());
}

}  // namespace qv
