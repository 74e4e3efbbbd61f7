// The RTF reader's own throughput on the long document of the shared
// benchmark documents, read from memory, printed beside the reference
// figures measured for other programs on the same file. Opening it through
// the open routine, and opening plus full pagination, are in OpenSaveBench.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "LongRtf.h"
#include "formats/rtf/RtfReader.h"

namespace qm {
namespace {

using bench::LongRtf;
using bench::LongRtfPath;

void BM_OpenLongRtfFromMemory(benchmark::State& state) {
  const std::string& bytes = LongRtf();
  if (bytes.empty()) {
    state.SkipWithError("long.rtf not found: set QUILMERE_SHARED_DIR");
    return;
  }
  std::int64_t paragraphs = 0;
  for (auto _ : state) {
    const TReadRtfResult read = ReadRtfDocument(bytes);
    paragraphs = read.document->ParCount();
    benchmark::DoNotOptimize(paragraphs);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
  state.counters["paragraphs"] = static_cast<double>(paragraphs);
  state.SetLabel(bench::kLongRtfReference);
}
BENCHMARK(BM_OpenLongRtfFromMemory)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
