#pragma once

#include "console/console.h"
#include "files/file_channels.h"
#include "steps/error_trap.h"

namespace qv {

// The services every procedure of the run works with.
struct RunContext {
  Console& console;
  FileChannels& files;
  ErrorTrap& trap;
};

}  // namespace qv
