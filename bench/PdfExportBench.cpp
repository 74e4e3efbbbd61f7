// Exporting the long RTF document of the shared benchmark documents to PDF,
// beside LibreOffice converting the same file to PDF in the same run: the
// time against LibreOffice's (held to at least 10 times faster) and the
// file's size against LibreOffice's (held to no larger).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "LibreOfficePdfPeer.h"
#include "LongRtf.h"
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
  const fs::path source = bench::LongRtfPath();
  if (!fs::exists(source)) {
    state.SkipWithError("long.rtf not found: set QUILMERE_SHARED_DIR");
    return;
  }
  FontManager();
  const testing::TTempFolder temp;
  const fs::path target = temp / "long.pdf";
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    TDoc document(false);
    TDocOpeningOptions options;
    options.fileName = Utf8ToUtf16(source.string());
    options.mode = kOpenComplete;
    if (!LoadFromFile(document, options) || !ExportToPdf(document, target.string(), {})) {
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

}  // namespace
}  // namespace qm
