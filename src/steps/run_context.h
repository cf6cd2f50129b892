#pragma once

#include "console/console.h"
#include "files/file_channels.h"
#include "steps/error_trap.h"
#include "steps/run_state.h"

namespace qv {

// The services and state every procedure of the run works with.
struct RunContext {
  Console& console;
  FileChannels& files;
  ErrorTrap& trap;
  RunState& state;
};

}  // namespace qv
