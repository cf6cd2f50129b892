#pragma once

#include <utility>

#include "base/failure.h"
#include "console/console.h"
#include "steps/run_state.h"

namespace qv {

// The run's one error handler. Every step of a procedure hands its failure here: a missing
// file ends the run with a message; any other failure is reported (a short tone, "UNEXPECTED
// ERROR", "ERROR CODE" and the code, in colour 15) and the procedure goes on with the step
// written after the failing one, which is simply the next statement.
class ErrorTrap {
 public:
  ErrorTrap(Console& console, const RunState& state) : console_(console), state_(state) {}

  // Reports a failed step and returns when the run goes on; does nothing for Failure::none.
  // Returns true when the step completed.
  bool operator()(Failure failure);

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

  // A test whose failure goes on with the branch written below it: the outcome holds "go on
  // below", and a failed test is reported and then answers true.
  bool goesOnBelow(Outcome<bool> test) {
    if (!(*this)(test.failure)) {
      return true;
    }
    return test.value;
  }

 private:
  void report(Failure failure);

  Console& console_;
  const RunState& state_;
};

}  // namespace qv
