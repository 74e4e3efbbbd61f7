// A fixture base, listed first, that runs the test in a fresh program state:
// whatever the test changes (options, managers, installed services) goes
// with the state when the fixture does, after the fixture's own members.
#pragma once

#include "core/ProgramState.h"

namespace qm::testing {

class TWithFreshProgramState {
 private:
  TFreshProgramState freshState_;
};

}  // namespace qm::testing
