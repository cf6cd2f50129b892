#include "data/located_level.h"

namespace qv {

LocatedLevel askLocatedLevel(RunContext& run, const LevelIndex& levels) {
  for (;;) {
    const Real levelNumber = run.console.askNumber("level number?");
    // The test whether the level's record is unknown. A lookup that fails is reported and
    // sends the run on to the not-found message written below the test, as an unknown level
    // does.
    const Outcome<Real> entry = lookUpLevel(levels, levelNumber);
    if (!run.trap.runsBranchBelow({entry.value == 0, entry.failure})) {
      return {levelNumber, static_cast<Real>(static_cast<double>(entry.value) + 1)};
    }
    run.console.printText("the data for that level has not been found yet. try again.", kEndsLine);
  }
}

}  // namespace qv
