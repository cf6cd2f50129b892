#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qv::test {

// Why no pseudo-terminal can be opened on this machine (a build daemon's chroot without a
// usable /dev/pts), or nothing when one can. Tried once per test process.
std::optional<std::string> whyNoPseudoTerminal();

// Whether the tests run under CI (CI=true), where a test that cannot run is a failure: the
// machine must give every test what it needs.
bool underCi();

}  // namespace qv::test

// At the start of a test (or of a global environment's SetUp) that needs a pseudo-terminal:
// skips it with the reason when none can be opened, and fails it instead under CI.
#define QVEDIT_NEED_PSEUDO_TERMINAL()                                                     \
  if (const std::optional<std::string> qvedit_why_ = ::qv::test::whyNoPseudoTerminal()) { \
    if (::qv::test::underCi()) {                                                          \
      FAIL() << *qvedit_why_ << " (CI=true: a test that cannot run fails)";               \
    }                                                                                     \
    GTEST_SKIP() << *qvedit_why_;                                                         \
  }
