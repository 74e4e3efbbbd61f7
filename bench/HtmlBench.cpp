// The long RTF document of the shared benchmark documents written as a web
// page and pasted back as clipboard HTML, beside LibreOffice converting the
// same document to HTML in the same run (its wall time, `times_faster`):
// ours, both ways together, is to be at least five times faster.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "LibreOfficePdfPeer.h"
#include "LongRtf.h"
#include "core/Fonts.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "formats/Dispatch.h"
#include "formats/html/HtmlReader.h"
#include "formats/html/HtmlWriter.h"
#include "formats/Open.h"
#include "formats/rtf/RtfReader.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

void BM_LongRtfAsHtmlAndPastedBack(benchmark::State& state) {
  TDoc* document = bench::LongRtfDocument();
  if (!document) {
    state.SkipWithError("long.rtf not found: set QUILMERE_SHARED_DIR");
    return;
  }
  InstallHtmlWriter();
  InstallHtmlReader();
  const testing::TTempFolder temp;
  const double peerSeconds =
      bench::LibreOfficeConversionSeconds(bench::LongRtfPath(), "html", temp.Path());
  std::size_t pageBytes = 0;
  std::int32_t paragraphs = 0;
  double ourSeconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    TDocSavingOptions saving;
    saving.target = kTargetMemory;
    saving.format = kFormatHTML;
    saving.flags = kSaveCopy;
    saving.range = WholeDocumentRange(*document);
    if (WriteDocument(*document, saving) != kWriteDone) {
      state.SkipWithError("the write failed");
      break;
    }
    const std::string block = MakeClipboardHtmlBlock(saving.memory);
    pageBytes = block.size();
    TDoc pasted(false);
    TDocOpeningOptions opening;
    opening.sourceKind = kSourceMemory;
    opening.format = kFormatHTML;
    opening.block = reinterpret_cast<const std::uint8_t*>(block.data());
    opening.blockSize = static_cast<std::uint32_t>(block.size());
    opening.mode = kOpenComplete;
    if (!LoadFromFile(pasted, opening)) {
      state.SkipWithError("the paste failed");
      break;
    }
    paragraphs = pasted.ParCount();
    ourSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["html_bytes"] = static_cast<double>(pageBytes);
  state.counters["pasted_paragraphs"] = paragraphs;
  if (peerSeconds > 0 && ourSeconds > 0) {
    state.counters["peer_seconds"] = peerSeconds;
    state.counters["times_faster"] =
        peerSeconds * static_cast<double>(state.iterations()) / ourSeconds;
  }
  state.SetLabel(peerSeconds > 0 ? "peer: soffice --convert-to html of long.rtf (same run)"
                                 : "LibreOffice missing: no peer figure");
}
BENCHMARK(BM_LongRtfAsHtmlAndPastedBack)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
