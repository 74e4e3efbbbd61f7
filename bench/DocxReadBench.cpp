// Opening the long DOCX document of the shared benchmark documents through
// the open routine, and opening plus laying out every page, beside
// LibreOffice's conversion of the same file to PDF measured in the same run
// (its wall time and page count). The goal is at least 20 times faster than
// LibreOffice, with a page count within 2 % of its own.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/FontManager.h"
#include "core/Unicode.h"
#include "document/Document.h"
#include "formats/DocxReader.h"
#include "formats/Open.h"
#include "layout/AfterOperation.h"
#include "layout/LineBreaking.h"
#include "layout/Pagination.h"
#include "support/ExternalTools.h"
#include "support/TempFiles.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

fs::path LongDocx() {
  const char* shared = std::getenv("QUILMERE_SHARED_DIR");
  const fs::path folder = shared ? shared : QUILMERE_SHARED_DEFAULT;
  return folder / "bench-docs" / "long.docx";
}

// LibreOffice's conversion of the file to PDF: wall time of the process in
// seconds and the page count pdfinfo reads; a zero time when soffice or
// pdfinfo is missing. Measured once per run, with a profile of its own.
struct TPeerFigure {
  double seconds = 0;
  int pages = 0;
};

const TPeerFigure& LibreOfficeFigure() {
  static const TPeerFigure figure = [] {
    TPeerFigure result;
    if (!testing::HaveCommand("soffice") || !testing::HaveCommand("pdfinfo")) return result;
    const testing::TTempFolder temp;
    const std::string profile =
        "file://" + (temp / "profile").string() + "-" + std::to_string(::getpid());
    const auto start = std::chrono::steady_clock::now();
    testing::CommandOutput("soffice --headless -env:UserInstallation=" + profile +
                           " --convert-to pdf --outdir " + testing::ShellQuoted(temp.Path()) + " " +
                           testing::ShellQuoted(LongDocx()) + " >/dev/null 2>&1");
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto info = testing::CommandOutput("pdfinfo " + testing::ShellQuoted(temp / "long.pdf"));
    const std::size_t at = info ? info->find("Pages:") : std::string::npos;
    if (at == std::string::npos) return TPeerFigure{};
    result.pages = std::atoi(info->c_str() + at + 6);
    return result;
  }();
  return figure;
}

std::string PeerLabel() {
  const TPeerFigure& peer = LibreOfficeFigure();
  if (peer.seconds <= 0) return "LibreOffice or pdfinfo missing: no peer figure";
  char label[128];
  std::snprintf(label, sizeof label, "LibreOffice to PDF: %.2f s, %d pages (same run)",
                peer.seconds, peer.pages);
  return label;
}

bool Open(TDoc& document) {
  TDocOpeningOptions options;
  options.fileName = Utf8ToUtf16(LongDocx().string());
  options.mode = kOpenComplete;
  return LoadFromFile(document, options);
}

void BM_LoadLongDocx(benchmark::State& state) {
  if (!fs::exists(LongDocx())) {
    state.SkipWithError("long.docx not found: set QUILMERE_SHARED_DIR");
    return;
  }
  InstallDocxReader();
  for (auto _ : state) {
    TDoc document(false);
    if (!Open(document)) state.SkipWithError("long.docx did not open");
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(fs::file_size(LongDocx())));
}
BENCHMARK(BM_LoadLongDocx)->Unit(benchmark::kMillisecond);

void BM_LoadAndPaginateLongDocx(benchmark::State& state) {
  if (!fs::exists(LongDocx())) {
    state.SkipWithError("long.docx not found: set QUILMERE_SHARED_DIR");
    return;
  }
  InstallDocxReader();
  FontManager();
  InstallLineBreaker();
  InstallAfterOperationLayout();
  std::int32_t pages = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    TDoc document(false);
    Open(document);
    CompletePagination(document);
    pages = PageCount(document);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const TPeerFigure& peer = LibreOfficeFigure();
  state.counters["pages"] = pages;
  if (peer.seconds > 0 && seconds > 0) {
    state.counters["times_faster"] =
        peer.seconds * static_cast<double>(state.iterations()) / seconds;
    state.counters["peer_pages"] = peer.pages;
    state.counters["page_difference_percent"] =
        peer.pages > 0 ? 100.0 * std::abs(pages - peer.pages) / peer.pages : 0;
    state.counters["peer_seconds"] = peer.seconds;
  }
  state.SetLabel(PeerLabel());
}
BENCHMARK(BM_LoadAndPaginateLongDocx)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
