// Opening the long DOCX document of the shared benchmark documents through
// the open routine, and opening plus laying out every page, beside
// LibreOffice's conversion of the same file to PDF measured in the same run
// (its wall time and page count). The goal is at least 20 times faster than
// LibreOffice, with a page count within 2 % of its own.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "LibreOfficePdfPeer.h"
#include "core/FontManager.h"
#include "core/Unicode.h"
#include "document/Document.h"
#include "formats/DocxReader.h"
#include "formats/Open.h"
#include "layout/AfterOperation.h"
#include "layout/LineBreaking.h"
#include "layout/Pagination.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

fs::path LongDocx() {
  const char* shared = std::getenv("QUILMERE_SHARED_DIR");
  const fs::path folder = shared ? shared : QUILMERE_SHARED_DEFAULT;
  return folder / "bench-docs" / "long.docx";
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
  bench::ReportAgainstPdfPeer(state, bench::LibreOfficePdfFigure(LongDocx()), pages, seconds);
}
BENCHMARK(BM_LoadAndPaginateLongDocx)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
