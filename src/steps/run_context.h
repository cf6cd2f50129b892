#pragma once

#include "console/console.h"
#include "files/open_files.h"
#include "steps/error_trap.h"

namespace qv {

// The services every procedure of the run works with.
struct RunContext {
  Console& console;
  OpenFiles& files;
  ErrorTrap& trap;
};

}  // namespace qv
