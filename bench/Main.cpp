// The benchmarks share one program state, as the program's parts do: the
// layout services are installed once here, so no benchmark depends on
// another having run before it or leaves the next without a line breaker.
#include <benchmark/benchmark.h>

#include "layout/LineBreaking.h"

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  qm::InstallLineBreaker();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
