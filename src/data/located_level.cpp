#include "data/located_level.h"

namespace qv {
namespace {

// The test whether a level's record is unknown. A lookup that fails is reported and sends
// the run on to the not-found message written below the test, as an unknown level does.
Outcome<bool> isNotLocated(const LevelIndex& levels, Real levelNumber) {
  const Outcome<Real> entry = lookUpLevel(levels, levelNumber);
  return {entry.value == 0, entry.failure};
}

}  // namespace

Real askLocatedLevel(RunContext& run, const LevelIndex& levels) {
  for (;;) {
    const Real levelNumber = run.console.askNumber("level number?");
    if (!run.trap.goesOnBelow(isNotLocated(levels, levelNumber))) {
      return levelNumber;
    }
    run.console.printText("the data for that level has not been found yet. try again.", kEndsLine);
  }
}

Outcome<Real> recordBaseOf(const LevelIndex& levels, Real levelNumber) {
  const Outcome<Real> entry = lookUpLevel(levels, levelNumber);
  if (!entry.ok()) {
    return Outcome<Real>::failed(entry.failure);
  }
  return {static_cast<Real>(static_cast<double>(entry.value) + 1)};
}

}  // namespace qv
