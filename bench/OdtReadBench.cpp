// Opening the long OpenDocument text of the shared benchmark documents
// through the open routine, and opening plus laying out every page, beside
// LibreOffice's conversion of the same file to PDF measured in the same run
// (its wall time and page count). The goal is at least 20 times faster than
// LibreOffice, with a page count within 2 % of its own.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "LibreOfficePdfPeer.h"
#include "core/FontManager.h"
#include "core/Unicode.h"
#include "document/Document.h"
#include "formats/OdtReader.h"
#include "formats/Open.h"
#include "layout/AfterOperation.h"
#include "layout/LineBreaking.h"
#include "layout/Pagination.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

fs::path LongOdt() {
  const char* shared = std::getenv("QUILMERE_SHARED_DIR");
  const fs::path folder = shared ? shared : QUILMERE_SHARED_DEFAULT;
  return folder / "bench-docs" / "long.odt";
}

bool OpenLongOdt(TDoc& document) {
  TDocOpeningOptions options;
  options.fileName = Utf8ToUtf16(LongOdt().string());
  options.mode = kOpenComplete;
  return LoadFromFile(document, options);
}

void BM_LoadLongOdt(benchmark::State& state) {
  if (!fs::exists(LongOdt())) {
    state.SkipWithError("long.odt not found: set QUILMERE_SHARED_DIR");
    return;
  }
  InstallOdtReader();
  for (auto _ : state) {
    TDoc document(false);
    if (!OpenLongOdt(document)) state.SkipWithError("long.odt did not open");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(LongOdt())));
}
BENCHMARK(BM_LoadLongOdt)->Unit(benchmark::kMillisecond);

void BM_LoadAndPaginateLongOdt(benchmark::State& state) {
  if (!fs::exists(LongOdt())) {
    state.SkipWithError("long.odt not found: set QUILMERE_SHARED_DIR");
    return;
  }
  InstallOdtReader();
  FontManager();
  InstallLineBreaker();
  InstallAfterOperationLayout();
  std::int32_t pages = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    TDoc document(false);
    OpenLongOdt(document);
    CompletePagination(document);
    pages = PageCount(document);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  bench::ReportAgainstPdfPeer(state, bench::LibreOfficePdfFigure(LongOdt()), pages, seconds);
}
BENCHMARK(BM_LoadAndPaginateLongOdt)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
