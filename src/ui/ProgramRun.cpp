// The program's run in its fixed order.
#include "ui/ProgramRun.h"

#include <exception>

namespace qm {

namespace {

// Runs the steps in order; false when one of them ended the run quietly.
bool RunSteps(const std::vector<TProgramStep>& steps, const TProgramRun& run) {
  for (const TProgramStep& step : steps) {
    if (run.trace) run.trace(step.name);
    if (step.run && !step.run()) return false;
  }
  return true;
}

}  // namespace

int RunProgram(const TProgramRun& run) {
  RunSteps(run.setUp, run);
  int exitCode = 0;
  try {
    if (RunSteps(run.start, run)) {
      if (run.trace) run.trace("event loop");
      if (run.loop) exitCode = run.loop();
      RunSteps(run.shutdown, run);
    }
  } catch (const std::exception& error) {
    exitCode = 1;
    if (run.reportError) run.reportError(error.what());
  }
  RunSteps(run.closing, run);
  RunSteps(run.finalise, run);
  return exitCode;
}

}  // namespace qm
