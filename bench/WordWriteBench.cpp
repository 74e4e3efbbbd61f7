// Saving the long RTF document as a Word 97-2003 file beside LibreOffice
// converting it to .doc in the same run: ours is to be at least five times
// faster.
#include <benchmark/benchmark.h>

#include "LongRtfSaves.h"
#include "formats/word/WordWriter.h"

namespace qm {
namespace {

void BM_SaveLongRtfAsDoc(benchmark::State& state) {
  InstallWordWriter();
  bench::SaveLongRtf(state, kFormatWord, "doc", "BM_LibreOfficeDocOfLongRtf");
}
BENCHMARK(BM_SaveLongRtfAsDoc)->Unit(benchmark::kMillisecond);

void BM_LibreOfficeDocOfLongRtf(benchmark::State& state) {
  bench::LibreOfficeConvertLongRtf(state, "doc");
}
BENCHMARK(BM_LibreOfficeDocOfLongRtf)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

}  // namespace
}  // namespace qm
