// Placeholder, replaced by the run flow.
#include "run/run_flow.h"

namespace qv {

int runQvedit(Console&, FileChannels&) { return 0; }

}  // namespace qv
