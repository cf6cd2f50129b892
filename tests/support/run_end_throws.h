#pragma once

#include <optional>
#include <utility>

#include "base/run_end.h"

namespace qv::test {

// How the tests end a run: by unwinding to the test with the exit status, where the program
// ends the process. The test binary installs it before any test runs (run_end_throws.cpp);
// a fuzz target installs it itself.
[[noreturn]] inline void throwRunEnded(int exitStatus) { throw RunEnded{exitStatus}; }

// Runs part of a run: the exit status when it ended the run, nothing when it returned.
template <class Part>
std::optional<int> exitStatusOf(Part&& part) {
  try {
    std::forward<Part>(part)();
  } catch (const RunEnded& end) {
    return end.exitStatus;
  }
  return std::nullopt;
}

}  // namespace qv::test
