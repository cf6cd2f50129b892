#include "steps/error_trap.h"

#include "base/run_end.h"

namespace qv {

bool ErrorTrap::operator()(Failure failure) {
  if (failure == Failure::none) {
    return true;
  }
  if (failure == Failure::fileNotFound && !state_.tablesLoaded) {
    // Before the tables are loaded the only files opened are the two data files.
    console_.printText("PLEASE RUN QVPREP.EXE FIRST!", kEndsLine);
    endRun();
  }
  if (failure == Failure::fileNotFound && state_.tablesLoaded) {
    console_.printText(state_.levelFileName, kStaysOnLine);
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
