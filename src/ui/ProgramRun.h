// The program's run in its fixed order: module set-up, the start steps (any
// of which may end the run quietly, as a hand-over to a running instance
// does), the event loop, the shutdown steps, the steps that run however the
// run ended, and module finalisation.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qm {

struct TProgramStep {
  std::string name;
  // False ends the start quietly: the loop and the shutdown steps are
  // skipped, the closing steps and finalisation still run.
  std::function<bool()> run;
};

struct TProgramRun {
  std::vector<TProgramStep> setUp;
  std::vector<TProgramStep> start;
  std::function<int()> loop;  // its result is the program's exit code
  std::vector<TProgramStep> shutdown;
  std::vector<TProgramStep> closing;
  std::vector<TProgramStep> finalise;
  // An error that escaped the start, the loop or the shutdown.
  std::function<void(const std::string& message)> reportError;
  // Each step's name as it starts, for the shell's log.
  std::function<void(const std::string& name)> trace;
};

// Runs the program; its exit code: the loop's, 0 after a quiet end, 1
// after an error.
int RunProgram(const TProgramRun& run);

}  // namespace qm
