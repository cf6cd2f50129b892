#include "steps/error_trap.h"

#include <string>

#include "base/cp437.h"
#include "base/run_end.h"
#include "platform/system_error.h"

namespace qv {

bool ErrorTrap::handle(Failure failure, const FileToOpen* file, const char* reason, int systemError,
                       const Text* fileName) {
  if (failure == Failure::none) {
    // Every step hands its result here: the file calls seen so far were that step's, and
    // went well.
    FileCallSeen done;
    if (witness_ != nullptr) {
      (void)witness_->take(done);
    }
    return true;
  }
  failed_ = true;
  // Only an open finds a file missing, and the step that opens it says which file it is.
  const bool isMissing = failure == Failure::fileNotFound && file != nullptr;
  if (isMissing && !file->levelFileName()) {
    console_.printText("PLEASE RUN QVPREP.EXE FIRST!", kEndsLine);
    tellCaller(failure, std::nullopt, nullptr, systemError);
    endRun(kEndedWithFailure);
  }
  if (isMissing && file->levelFileName()) {
    console_.printText(*file->levelFileName(), kStaysOnLine);
    console_.printText(" does not exist. Try a diffrent file name.", kEndsLine);
    tellCaller(failure, file->levelFileName(), nullptr, systemError);
    endRun(kEndedWithFailure);
  }
  report(failure);
  tellCaller(failure, fileName != nullptr ? std::optional<Text>(*fileName) : std::nullopt, reason,
             systemError);
  return false;
}

void ErrorTrap::report(Failure failure) {
  // The trap's own calls cannot fail with these arguments; a console that does fail ends the
  // run from inside the console, so nothing here is trapped a second time.
  (void)console_.playTone(200, 0.1);
  (void)console_.setColours(kWhite, std::nullopt);
  console_.printText("UNEXPECTED ERROR", kEndsLine);
  console_.printText("ERROR CODE", kStaysOnLine);
  console_.printNumber(codeOf(failure), kEndsLine);
}

void ErrorTrap::tellCaller(Failure failure, const std::optional<Text>& fallbackName,
                           const char* reason, int systemError) {
  // The file call seen last is the one the failing step made: every file call of a step comes
  // before the step hands its result here, and each step's result takes what was seen since
  // the one before it.
  FileCallSeen seen;
  const bool fileSeen = witness_ != nullptr && witness_->take(seen);
  std::string line = "qvedit: ";
  if (fileSeen) {
    line += seen.name + ": ";
  } else if (fallbackName) {
    line += fileSystemNameOf(*fallbackName) + ": ";
  } else if (fileInUse_) {
    line += fileSystemNameOf(*fileInUse_) + ": ";
  }
  line += "error code " + std::to_string(codeOf(failure)) + ": ";
  // The witness's error first: for a write refused because the file could only be opened for
  // reading it is the refusal of that open, where the write's own says less.
  if (reason != nullptr) {
    line += reason;
  } else if (fileSeen && seen.error != 0) {
    line += platform::errorText(seen.error);
  } else if (systemError != 0) {
    line += platform::errorText(systemError);
  } else {
    line += messageText(failure);
  }
  console_.tellCaller(line);
}

void ErrorTrap::noteFailure(const Text& file, const Text& what) {
  failed_ = true;
  console_.tellCaller("qvedit: " + fileSystemNameOf(file) + ": " + fileSystemNameOf(what));
}

int ErrorTrap::endStatus() const { return failed_ ? kEndedWithFailure : kEndedWell; }

}  // namespace qv
