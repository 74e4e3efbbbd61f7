// Printing the long RTF document of the shared benchmark documents to a PDF
// file, one and two pages per sheet side, the way "Print to file" does it:
// opening, laying out and printing the sheets through the PDF sheet sink.
// Held against LibreOffice converting the same file to PDF in the same run
// (at least 5 times faster).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <vector>

#include "LibreOfficePdfPeer.h"
#include "LongRtf.h"
#include "core/FontManager.h"
#include "output/print/PagePainter.h"
#include "output/print/PdfSheetSink.h"
#include "output/print/PrintChoice.h"
#include "output/print/PrintPaths.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// The zoom the Print command lays pages out at for a PDF file.
constexpr std::int32_t kPrintZoom = 500;

// Leaves the document's page count in `pages`.
bool PrintLongRtfToPdf(const fs::path& target, std::int32_t perSheetIndex, int& pages) {
  TDoc document(false);
  if (!bench::OpenLongRtfWhole(document)) return false;
  TDocumentPagePainter painter(document, kPrintZoom);
  const std::vector<TPrintPage> laidOut = painter.PrintPages();
  TPrintChoice choice;
  choice.printer.outputFile = target.string();
  choice.pagesPerSheetIndex = perSheetIndex;
  const std::vector<std::int32_t> list = ExpandPrintList(
      {}, TPrintWhich::kAll, false, static_cast<std::int32_t>(laidOut.size()));
  TPdfSheetSink sink(painter, target.string());
  const TPrintResult result = RunPrintPaths(sink, laidOut, list, choice, "long.rtf");
  pages = static_cast<int>(laidOut.size());
  return result.outcome == TPrintOutcome::kPrinted && !sink.Written().empty();
}

void BM_PrintLongRtfToPdf(benchmark::State& state) {
  if (!bench::LongRtfPresentOrSkip(state)) return;
  const fs::path source = bench::LongRtfPath();
  FontManager();
  const testing::TTempFolder temp;
  const fs::path target = temp / "long.pdf";
  double seconds = 0;
  int pages = 0;
  for (auto _ : state) {
    std::error_code error;
    fs::remove(target, error);
    const auto start = std::chrono::steady_clock::now();
    if (!PrintLongRtfToPdf(target, static_cast<std::int32_t>(state.range(0)), pages)) {
      state.SkipWithError("long.rtf could not be printed to PDF");
      return;
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(target));
  const bench::TPdfPeerFigure& peer = bench::LibreOfficePdfFigure(source);
  bench::ReportAgainstPdfPeer(state, peer, pages, seconds);
}
BENCHMARK(BM_PrintLongRtfToPdf)
    ->ArgName("pages_per_sheet_index")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
}  // namespace qm
