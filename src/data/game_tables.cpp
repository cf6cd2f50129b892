// Placeholder, replaced by the table loading.
#include "data/game_tables.h"

namespace qv {

void loadGameTables(RunContext&, GameTables&) {}

Outcome<Real> lookUpLevel(const LevelIndex&, double) { return {0}; }

}  // namespace qv
