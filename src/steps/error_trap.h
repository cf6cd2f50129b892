#pragma once

#include <optional>
#include <utility>

#include "base/failure.h"
#include "base/texts.h"
#include "console/console.h"

namespace qv {

// The file a step opens, as the report of a missing one speaks of it: one of the two data
// files, which the preparation tool writes and the user is sent to run, or the level file the
// user named, which the report names back.
class FileToOpen {
 public:
  static FileToOpen dataFile() { return FileToOpen(std::nullopt); }
  static FileToOpen levelFile(const Text& levelFileName) { return FileToOpen(levelFileName); }
  // The level file's name as typed; none for a data file.
  const std::optional<Text>& levelFileName() const { return levelFileName_; }

 private:
  explicit FileToOpen(std::optional<Text> levelFileName)
      : levelFileName_(std::move(levelFileName)) {}

  std::optional<Text> levelFileName_;
};

// The run's one error handler. Every step of a procedure hands its failure here: a missing
// file ends the run with a message; any other failure is reported (a short tone, "UNEXPECTED
// ERROR", "ERROR CODE" and the code, in colour 15) and the procedure goes on with the step
// written after the failing one, which is simply the next statement.
class ErrorTrap {
 public:
  explicit ErrorTrap(Console& console) : console_(console) {}

  // Reports a failed step and returns when the run goes on; does nothing for Failure::none.
  // Returns true when the step completed.
  bool operator()(Failure failure) { return handle(failure, nullptr); }
  // The same for a step that opens the file: a file that is not there ends the run with the
  // message for that file, after which nothing would be left to do.
  bool operator()(Failure failure, const FileToOpen& file) { return handle(failure, &file); }

  // A step that assigns a service's result: on success the target takes the value, on
  // failure it keeps its old value and the failure is reported.
  template <class T, class U>
  bool assign(T& target, Outcome<U> outcome) {
    if (!(*this)(outcome.failure)) {
      return false;
    }
    target = std::move(outcome.value);
    return true;
  }

  // A test step with a branch written below it: whether that branch runs. The outcome holds
  // the test's answer; a test that itself failed is reported and the branch runs too, as the
  // step written after the failing one.
  bool runsBranchBelow(Outcome<bool> test) {
    if (!(*this)(test.failure)) {
      return true;
    }
    return test.value;
  }

 private:
  bool handle(Failure failure, const FileToOpen* file);
  void report(Failure failure);

  Console& console_;
};

}  // namespace qv
