#include "base/run_end.h"

namespace qv {
namespace {

RunEndHandler installedHandler = nullptr;

}  // namespace

void setRunEndHandler(RunEndHandler handler) { installedHandler = handler; }

void endRun(int exitStatus) {
  if (installedHandler != nullptr) {
    installedHandler(exitStatus);
  }
  throw RunEnded{exitStatus};
}

}  // namespace qv
