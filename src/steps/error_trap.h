#pragma once

#include <optional>
#include <utility>

#include "base/failure.h"
#include "base/texts.h"
#include "console/console.h"
#include "files/file_witness.h"
#include "files/system_errors.h"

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

// A reason of the file layer's own for a failure that the system gave none for, as the caller
// is told it.
struct CallerReason {
  const char* text;
};

// The run's one error handler. Every step of a procedure hands its failure here: a missing
// file ends the run with a message; any other failure is reported (a short tone, "UNEXPECTED
// ERROR", "ERROR CODE" and the code, in colour 15) and the procedure goes on with the step
// written after the failing one, which is simply the next statement. Every failure it meets is
// also told to the caller, in one line beside the dialogue (Console::tellCaller): "qvedit:
// NAME: error code N: REASON", with the file the failing step worked on and the system's
// reason, as the witness of the file calls saw them, or "qvedit: error code N: MESSAGE" with
// the code's message text where no file call failed. It keeps whether the run met a failure,
// for the exit status.
class ErrorTrap {
 public:
  // witness: the file calls of the run, for the name and the reason; none leaves them out.
  explicit ErrorTrap(Console& console, FileWitness* witness = nullptr)
      : console_(console), witness_(witness) {}

  // Reports a failed step and returns when the run goes on; does nothing for Failure::none.
  // Returns true when the step completed.
  bool operator()(Failure failure) { return handle(failure, nullptr); }
  // The same for a step that opens the file: a file that is not there ends the run with the
  // message for that file, after which nothing would be left to do.
  bool operator()(Failure failure, const FileToOpen& file) { return handle(failure, &file); }
  // The same for a failure whose reason the caller is told in words of the file layer's own.
  bool operator()(Failure failure, const CallerReason& reason) {
    return handle(failure, nullptr, reason.text);
  }
  // The same for a refusal of a named file that no file call made (the file may be another
  // that the run keeps apart): the caller is told the name and the reason.
  bool operator()(Failure failure, const Text& fileName, const CallerReason& reason) {
    return handle(failure, nullptr, reason.text, 0, &fileName);
  }
  // The same for a failure of the file layer, whose system error is the reason the caller is
  // told when the witness saw none of its own.
  bool operator()(const FileFailure& failure) {
    return handle(failure.failure, nullptr, nullptr, failure.systemError);
  }
  bool operator()(const FileFailure& failure, const FileToOpen& file) {
    return handle(failure.failure, &file, nullptr, failure.systemError);
  }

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

  // The file that the steps in its scope work on, named in the caller's line of a failure
  // that no file call of its step names (the end of a data file, met again at every read).
  class FileInUse {
   public:
    FileInUse(ErrorTrap& trap, const Text& name) : trap_(trap), before_(trap.fileInUse_) {
      trap_.fileInUse_ = name;
    }
    ~FileInUse() { trap_.fileInUse_ = before_; }
    FileInUse(const FileInUse&) = delete;
    FileInUse& operator=(const FileInUse&) = delete;

   private:
    ErrorTrap& trap_;
    std::optional<Text> before_;
  };

  // A failure the dialogue tells without a code ("failed - inserted", "Not a level dump!"):
  // the run has failed, and the caller is told "qvedit: FILE: WHAT" (both in PC characters).
  void noteFailure(const Text& file, const Text& what);
  // The exit status of a run that ends normally now: kEndedWithFailure once any failure was
  // met, else kEndedWell.
  int endStatus() const;

 private:
  bool handle(Failure failure, const FileToOpen* file, const char* reason = nullptr,
              int systemError = 0, const Text* fileName = nullptr);
  void report(Failure failure);
  // Tells the caller of the failure with its code; fallbackName names the file when no file
  // call of the step was seen (the name in PC characters), else the file in use; reason, when
  // given, stands for the system's; systemError is the one kept with the failure.
  void tellCaller(Failure failure, const std::optional<Text>& fallbackName,
                  const char* reason = nullptr, int systemError = 0);

  Console& console_;
  FileWitness* witness_;
  std::optional<Text> fileInUse_;
  bool failed_ = false;
};

}  // namespace qv
