#pragma once

#include "run/console.h"
#include "run/error_trap.h"
#include "run/files.h"
#include "run/run_state.h"

namespace qv {

// The services and state every procedure of the run works with.
struct RunContext {
  Console& console;
  FileChannels& files;
  ErrorTrap& trap;
  RunState& state;
};

}  // namespace qv
