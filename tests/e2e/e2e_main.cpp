// Every e2e test runs its program on a pseudo-terminal. On a machine that has none (a build
// daemon's chroot without a usable /dev/pts) a run of the tests says why and skips them, and
// under CI (CI=true), where the machine must give every test what it needs, fails instead.
// Listing the tests (CTest's discovery) works either way.
#include <gtest/gtest.h>

#include <iostream>
#include <optional>
#include <string>

#include "support/pseudo_terminal.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (!GTEST_FLAG_GET(list_tests)) {
    if (const std::optional<std::string> why = qv::test::whyNoPseudoTerminal()) {
      if (qv::test::underCi()) {
        std::cout << "[  FAILED  ] " << *why << " (CI=true: a test that cannot run fails)\n";
        return 1;
      }
      // CTest takes this line for a skip (gtest_discover_tests' SKIP_REGULAR_EXPRESSION).
      std::cout << "[  SKIPPED ] " << *why << "\n";
      return 0;
    }
  }
  return RUN_ALL_TESTS();
}
