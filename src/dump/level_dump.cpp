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
// Record offsets a dump receives: the header bytes, then the map and the byte behind it.
constexpr int kLastHeaderOffset = 4;
constexpr int kFirstMapOffset = 16;
constexpr int kLastCopiedOffset = 346;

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
  return levelName + number + ".ono";
}

// Copying a file onto itself would overwrite the record while it is being read:
// pathFileAccessError when the ROM image and the dump are one file, whatever names they were
// opened by.
Failure refuseOneFileForBoth(const FileChannels& files) {
  const std::optional<FileIdentity> rom = files.identityOf(kRomChannel);
  const std::optional<FileIdentity> dump = files.identityOf(kDumpChannel);
  return rom && dump && *rom == *dump ? Failure::pathFileAccessError : Failure::none;
}

// One read or write of the copy. A failure is reported and ends the run: a dump with a stale
// or a missing byte must not be announced as a success.
void readRomByte(RunContext& run, Text& buffer, double position) {
  endRunUnless(run.trap.assign(buffer, run.files.readBytesAt(kRomChannel, position, 1)));
}
void writeDumpBytes(RunContext& run, double position, const Text& bytes) {
  endRunUnless(run.trap(run.files.writeBytesAt(kDumpChannel, position, bytes)));
}

// Opens the named file for the signature check when it exists. A name that does not exist
// is no dump either: nothing is created and nothing reported. Returns whether it is open.
bool openIfExisting(RunContext& run, const Text& name) {
  const Failure opening = run.files.openByteFile(name, kOpenedDumpChannel, kMustExist);
  return opening != Failure::fileNotFound && run.trap(opening);
}

}  // namespace

void exportLevelDump(RunContext& run, const LevelIndex& levels) {
  const Text levelFileName = run.console.askText("original quorvanestone rom");
  const Text levelName = run.console.askText("6 letter level name");
  const LocatedLevel level = askLocatedLevel(run, levels);
  const Text dumpFileName = dumpFileNameOf(levelName, level.levelNumber);
  const double targetPosition = kDumpRecordBase;
  // The ROM image is opened before the dump is touched, so that a ROM image that is missing
  // (the trap ends the run) or cannot be opened leaves no dump behind. The dump is written
  // into a new file beside its name, which takes the name only once every byte is in it: a
  // failed export leaves the directory as it was.
  endRunUnless(run.trap(run.files.openByteFile(levelFileName, kRomChannel, kMustExist),
                        FileToOpen::levelFile(levelFileName)));
  endRunUnless(run.trap(run.files.openReplacement(dumpFileName, kDumpChannel)));
  endRunUnless(run.trap(refuseOneFileForBoth(run.files)));
  const double recordBase = level.recordBase;
  Text buffer = " ";
  readRomByte(run, buffer, recordBase);
  writeDumpBytes(run, targetPosition, buffer);
  readRomByte(run, buffer, recordBase + 1);
  writeDumpBytes(run, targetPosition + 1, buffer);
  readRomByte(run, buffer, recordBase + 2);
  writeDumpBytes(run, targetPosition + 2, buffer);
  readRomByte(run, buffer, recordBase + 3);
  writeDumpBytes(run, targetPosition + 3, buffer);
  readRomByte(run, buffer, recordBase + kLastHeaderOffset);
  writeDumpBytes(run, targetPosition + kLastHeaderOffset, buffer);
  // Each position is the record base plus a whole offset, so the copy makes exactly its 331
  // bytes however large the record base: cursors kept as reals would stop advancing.
  for (int offset = kFirstMapOffset; offset <= kLastCopiedOffset; ++offset) {
    buffer.assign(1, ' ');
    readRomByte(run, buffer, recordBase + offset);
    writeDumpBytes(run, targetPosition + offset, buffer);
  }
  // The signature goes in last: a new dump whose copy failed part-way is then no dump, and
  // can never be opened as a level made partly of zeros.
  writeDumpBytes(run, 1, Text(kDumpSignature));
  endRunUnless(run.trap(run.files.putInPlace(kDumpChannel)));
  run.files.closeAllFiles();
  run.console.printText("success!", kEndsLine);
  endRun();
}

LevelLocation openLevelDump(RunContext& run) {
  run.console.printText("", kEndsLine);
  const Text dumpFileName = run.console.askText("indivdual level name");
  const bool isOpen = openIfExisting(run, dumpFileName);
  Text header(kDumpSignature.size(), ' ');
  // A file that could not be opened has been reported once; its read would only say so again.
  if (isOpen) {
    run.trap.assign(header, run.files.readBytesAt(kOpenedDumpChannel, 1, header.size()));
  }
  if (header == kDumpSignature) {
    run.console.printText("sucess", kEndsLine);
    run.files.closeAllFiles();
    return {dumpFileName, static_cast<Real>(kDumpRecordBase)};
  }
  run.console.printText("Not a level dump!", kEndsLine);
  endRun();
}

}  // namespace qv
