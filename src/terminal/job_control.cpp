/*
 * Hands out one shared job control whose stop returns at once.
 */
#include "terminal/job_control.h"

namespace qv {

JobControl& noJobControl() {
  class NoJobControl : public JobControl {
   public:
    void stop() override {}
    bool takeContinued() override { return false; }
  };
  // Static, so the returned reference outlives the call.
  static NoJobControl none;
  return none;
}

}  // namespace qv
