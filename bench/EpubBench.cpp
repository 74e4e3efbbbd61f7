// The long RTF document of the shared benchmark documents read and written
// as an EPUB book, beside LibreOffice converting the same file to EPUB in
// the same run: ours is to be at least five times faster (`times_faster`).
// Opening counts in both, as LibreOffice's conversion opens the file too.
// A second figure writes the book with the size switch, whose extra passes
// narrow the content files under 250,000 bytes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "LibreOfficePdfPeer.h"
#include "LongRtf.h"
#include "core/FontManager.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "formats/Open.h"
#include "output/epub/EpubWriter.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// LibreOffice's time for the same conversion, measured once per run.
double LibreOfficeEpubSeconds() {
  static const double seconds = [] {
    const testing::TTempFolder temp;
    return bench::LibreOfficeConversionSeconds(bench::LongRtfPath(), "epub", temp.Path());
  }();
  return seconds;
}

void BM_EpubOfLongRtf(benchmark::State& state, bool limitSize) {
  if (!bench::LongRtfPresentOrSkip(state)) return;
  const fs::path source = bench::LongRtfPath();
  FontManager();
  const testing::TTempFolder temp;
  const fs::path target = temp / "long.epub";
  TEbookOptions options;
  options.limitSize = limitSize;
  TEbookMetadata metadata;
  metadata.title = u"long";
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    TDoc document(false);
    TDocOpeningOptions opening;
    opening.fileName = Utf8ToUtf16(source.string());
    opening.mode = kOpenComplete;
    if (!LoadFromFile(document, opening) ||
        !RunEbookExport(document, target.string(), metadata, options).Ok()) {
      state.SkipWithError("long.rtf could not be written as a book");
      return;
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(target));
  const double peerSeconds = LibreOfficeEpubSeconds();
  if (peerSeconds > 0 && seconds > 0) {
    state.counters["peer_seconds"] = peerSeconds;
    state.counters["times_faster"] = peerSeconds * static_cast<double>(state.iterations()) / seconds;
  }
  state.SetLabel(peerSeconds > 0 ? "peer: soffice --convert-to epub of long.rtf (same run)"
                                 : "LibreOffice missing: no peer figure");
}
BENCHMARK_CAPTURE(BM_EpubOfLongRtf, whole_files, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_EpubOfLongRtf, size_switch, true)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace qm
