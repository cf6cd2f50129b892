#include "support/run_end_throws.h"

namespace qv::test {
namespace {

// Installed while the test binary starts, before main and so before any test.
[[maybe_unused]] const bool installed = (setRunEndHandler(throwRunEnded), true);

}  // namespace
}  // namespace qv::test
