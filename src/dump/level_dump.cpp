#include "dump/level_dump.h"

#include <optional>

#include "base/number_format.h"
#include "base/run_end.h"
#include "data/located_level.h"

namespace qv {
namespace {

constexpr int kRomChannel = 1;
constexpr int kDumpChannel = 2;
constexpr int kOpenedDumpChannel = 1;

// Ends the run when a step did not complete: for the steps after which the export has
// nothing sound left to do, once the trap has reported why.
void endRunUnless(bool stepCompleted) {
  if (!stepCompleted) {
    endRun();
  }
}

// The level name, the level number as typed (5.5 stays 5.5, 007 becomes 7) and ".ono".
Text dumpFileNameOf(const Text& levelName, Real levelNumber) {
  const Text number = trimLeft(trimRight(numberToText(levelNumber)));
  return joinTexts(joinTexts(levelName, number), ".ono");
}

// Copying a file onto itself would overwrite the record while it is being read:
// pathFileAccessError when the ROM image and the dump are one file, whatever names they were
// opened by.
Failure refuseOneFileForBoth(const FileChannels& files) {
  const std::optional<FileIdentity> rom = files.identityOf(kRomChannel);
  const std::optional<FileIdentity> dump = files.identityOf(kDumpChannel);
  return rom && dump && *rom == *dump ? Failure::pathFileAccessError : Failure::none;
}

// Opens the named file for the signature check when it exists. A name that does not exist
// is no dump either: nothing is created and nothing reported. Returns whether it is open.
bool openIfExisting(RunContext& run, const Text& name) {
  const Failure opening = run.files.openByteFile(name, kOpenedDumpChannel, kMustExist);
  return opening != Failure::fileNotFound && run.trap(opening);
}

}  // namespace

void exportLevelDump(RunContext& run, const LevelIndex& levels) {
  run.state.levelFileName = run.console.askText("original quorvanestone rom");
  const Text levelName = run.console.askText("6 letter level name");
  const Real levelNumber = askLocatedLevel(run, levels);
  const Text dumpFileName = dumpFileNameOf(levelName, levelNumber);
  run.trap.assign(run.state.recordBase, recordBaseOf(levels, levelNumber));
  // The ROM image is opened before the dump is touched, so that a ROM image that is missing
  // (the trap ends the run) or cannot be opened leaves no dump behind. The dump is written
  // into a new file beside its name, which takes the name only once every byte is in it: a
  // failed export leaves the directory as it was. Every failure is reported and ends the run:
  // a dump with a stale or a missing byte must not be announced as a success.
  endRunUnless(run.trap(run.files.openByteFile(run.state.levelFileName, kRomChannel, kMustExist)));
  endRunUnless(run.trap(run.files.openReplacement(dumpFileName, kDumpChannel)));
  endRunUnless(run.trap(refuseOneFileForBoth(run.files)));
  // The whole record with one read, under the shared lock that an edit of another run waits
  // for: the copy holds the record as it was before that edit or after it, never between two
  // of its bytes. Bytes behind the end of the ROM image read as zeros.
  endRunUnless(run.trap(run.files.lockForReading(kRomChannel)));
  Text record;
  endRunUnless(run.trap.assign(
      record, run.files.readBytesAt(kRomChannel, run.state.recordBase, kRecordLength)));
  run.files.endChange(kRomChannel);
  // The dump is the signature and the record, written with one write.
  run.console.writeOut();
  endRunUnless(run.trap(run.files.writeBytesAt(kDumpChannel, 1, Text(kDumpSignature) + record)));
  endRunUnless(run.trap(run.files.putInPlace(kDumpChannel)));
  run.files.closeAllFiles();
  run.console.printText("success!", kEndsLine);
  endRun();
}

void openLevelDump(RunContext& run) {
  run.console.printText("", kEndsLine);
  const Text dumpFileName = run.console.askText("indivdual level name");
  const bool isOpen = openIfExisting(run, dumpFileName);
  Text header(kDumpSignature.size(), ' ');
  // A file that could not be opened has been reported once; its read would only say so again.
  if (isOpen) {
    run.trap.assign(header, run.files.readBytesAt(kOpenedDumpChannel, 1, header.size()));
  }
  if (sameText(header, Text(kDumpSignature))) {
    run.console.printText("sucess", kEndsLine);
    run.state.recordBase = static_cast<Real>(kDumpRecordBase);
    run.files.closeAllFiles();
    run.state.levelFileName = dumpFileName;
    return;
  }
  run.console.printText("Not a level dump!", kEndsLine);
  endRun();
}

}  // namespace qv
