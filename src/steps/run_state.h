#pragma once

#include "base/numbers.h"
#include "base/texts.h"

namespace qv {

// What the run keeps from its start to its end, across the restart after a dump was opened.
struct RunState {
  // The ROM image or level dump being viewed and edited; empty at the start.
  Text levelFileName;
  // 1-based position of the level record's first byte in the level file.
  Real recordBase = 0;
  // Set once the data files have been read, whether or not the reading met failures.
  bool tablesLoaded = false;
};

}  // namespace qv
