#include "base/run_end.h"

#include <cstdlib>

namespace qv {
namespace {

RunEndHandler installedHandler = nullptr;

}  // namespace

void setRunEndHandler(RunEndHandler handler) { installedHandler = handler; }

void endRun(int exitStatus) {
  if (installedHandler != nullptr) {
    installedHandler(exitStatus);
  }
  // A run that cannot end as it should must not go on either.
  std::abort();
}

}  // namespace qv
