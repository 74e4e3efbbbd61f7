// Saving the long RTF document of the shared benchmark documents as DOCX
// (an atomic file save, as the program saves), beside LibreOffice converting
// the same document to DOCX in the same run: ours is to be at least five
// times faster.
#include <benchmark/benchmark.h>

#include "LongRtfSaves.h"
#include "formats/docx/DocxWriter.h"

namespace qm {
namespace {

void BM_SaveLongRtfAsDocx(benchmark::State& state) {
  InstallDocxWriter();
  bench::SaveLongRtf(state, kFormatDOCX, "docx", "BM_LibreOfficeDocxOfLongRtf");
}
BENCHMARK(BM_SaveLongRtfAsDocx)->Unit(benchmark::kMillisecond);

void BM_LibreOfficeDocxOfLongRtf(benchmark::State& state) {
  bench::LibreOfficeConvertLongRtf(state, "docx");
}
BENCHMARK(BM_LibreOfficeDocxOfLongRtf)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

}  // namespace
}  // namespace qm
