#include "steps/error_trap.h"

#include "base/run_end.h"

namespace qv {

bool ErrorTrap::handle(Failure failure, const FileToOpen* file) {
  if (failure == Failure::none) {
    return true;
  }
  // Only an open finds a file missing, and the step that opens it says which file it is.
  const bool isMissing = failure == Failure::fileNotFound && file != nullptr;
  if (isMissing && !file->levelFileName()) {
    console_.printText("PLEASE RUN QVPREP.EXE FIRST!", kEndsLine);
    endRun();
  }
  if (isMissing && file->levelFileName()) {
    console_.printText(*file->levelFileName(), kStaysOnLine);
    console_.printText(" does not exist. Try a diffrent file name.", kEndsLine);
    endRun();
  }
  report(failure);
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

}  // namespace qv
