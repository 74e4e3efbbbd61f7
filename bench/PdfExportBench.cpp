// Exporting the long RTF document of the shared benchmark documents to PDF,
// beside LibreOffice converting the same file to PDF in the same run: the
// time against LibreOffice's (held to at least 10 times faster) and the
// file's size against LibreOffice's (held to no larger). Then the converter's
// whole process turning long.rtf and long.docx into PDF, its wall and
// processor time against LibreOffice's conversion of the same file (held to
// 14 and 8 times faster) and the file's size against LibreOffice's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "LibreOfficePdfPeer.h"
#include "LongRtf.h"
#include "ProcessTimes.h"
#include "core/FontManager.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "formats/Open.h"
#include "output/pdf/PdfExport.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// Opening is part of the time, as it is of LibreOffice's conversion.
void BM_PdfExportOfLongRtf(benchmark::State& state) {
  if (!bench::LongRtfPresentOrSkip(state)) return;
  const fs::path source = bench::LongRtfPath();
  FontManager();
  const testing::TTempFolder temp;
  const fs::path target = temp / "long.pdf";
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    TDoc document(false);
    if (!bench::OpenLongRtfWhole(document) || !ExportToPdf(document, target.string(), {})) {
      state.SkipWithError("long.rtf could not be exported");
      return;
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const auto bytes = static_cast<double>(fs::file_size(target));
  state.counters["bytes"] = bytes;
  const bench::TPdfPeerFigure& peer = bench::LibreOfficePdfFigure(source);
  if (peer.seconds > 0) {
    state.counters["times_faster"] =
        peer.seconds * static_cast<double>(state.iterations()) / seconds;
    state.counters["peer_seconds"] = peer.seconds;
    state.counters["peer_bytes"] = static_cast<double>(peer.bytes);
    state.counters["size_of_peer"] = peer.bytes ? bytes / static_cast<double>(peer.bytes) : 0;
  }
  state.SetLabel(bench::PdfPeerLabel(peer));
}
BENCHMARK(BM_PdfExportOfLongRtf)->Unit(benchmark::kMillisecond)->Iterations(3);

// The converter started, reading the file, laying it out and writing the
// PDF, until its process ends: the time reported is the process's wall time.
void BM_PdfExportProcess(benchmark::State& state, const char* name) {
  const fs::path source = bench::LongRtfPath().parent_path() / name;
  if (!fs::exists(source)) {
    state.SkipWithError("the long document is not found: set QUILMERE_SHARED_DIR");
    return;
  }
  const testing::TTempFolder temp;
  const fs::path target = temp / "long.pdf";
  const auto times = bench::TimeRuns(state, {QUILMERE_XQVCONV, source.string(), target.string()});
  if (!times) {
    state.SkipWithError("the converter could not export the document");
    return;
  }
  const auto bytes = static_cast<double>(fs::file_size(target));
  state.counters["cpu_seconds"] = times->cpuSeconds;
  state.counters["bytes"] = bytes;
  const bench::TPdfPeerFigure& peer = bench::LibreOfficePdfFigure(source);
  if (peer.seconds > 0) {
    state.counters["times_faster"] = peer.seconds / times->wallSeconds;
    state.counters["cpu_times_faster"] =
        times->cpuSeconds > 0 ? peer.cpuSeconds / times->cpuSeconds : 0;
    state.counters["peer_seconds"] = peer.seconds;
    state.counters["peer_cpu_seconds"] = peer.cpuSeconds;
    state.counters["peer_bytes"] = static_cast<double>(peer.bytes);
    state.counters["size_of_peer"] = peer.bytes ? bytes / static_cast<double>(peer.bytes) : 0;
  }
  state.SetLabel(bench::PdfPeerLabel(peer));
}
BENCHMARK_CAPTURE(BM_PdfExportProcess, long_rtf, "long.rtf")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_PdfExportProcess, long_docx, "long.docx")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace
}  // namespace qm
