// Opening the long DOCX and OpenDocument text documents of the shared
// benchmark documents through the open routine, and opening plus laying out
// every page, beside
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
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "formats/docx/DocxReader.h"
#include "formats/odt/OdtReader.h"
#include "formats/Open.h"
#include "layout/Pagination.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

fs::path LongDocument(const char* name) {
  const char* shared = std::getenv("QUILMERE_SHARED_DIR");
  const fs::path folder = shared ? shared : QUILMERE_SHARED_DEFAULT;
  return folder / "bench-docs" / name;
}

void InstallReaders() {
  InstallDocxReader();
  InstallOdtReader();
}

bool Open(TDoc& document, const fs::path& path) {
  TDocOpeningOptions options;
  options.fileName = Utf8ToUtf16(path.string());
  options.mode = kOpenComplete;
  return LoadFromFile(document, options);
}

void BM_LoadLongDocument(benchmark::State& state, const char* name) {
  const fs::path path = LongDocument(name);
  if (!fs::exists(path)) {
    state.SkipWithError("long document not found: set QUILMERE_SHARED_DIR");
    return;
  }
  InstallReaders();
  for (auto _ : state) {
    TDoc document(false);
    if (!Open(document, path)) state.SkipWithError("the long document did not open");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(path)));
}
BENCHMARK_CAPTURE(BM_LoadLongDocument, Docx, "long.docx")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadLongDocument, Odt, "long.odt")->Unit(benchmark::kMillisecond);

void BM_LoadAndPaginateLongDocument(benchmark::State& state, const char* name) {
  const fs::path path = LongDocument(name);
  if (!fs::exists(path)) {
    state.SkipWithError("long document not found: set QUILMERE_SHARED_DIR");
    return;
  }
  InstallReaders();
  FontManager();
  std::int32_t pages = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    TDoc document(false);
    Open(document, path);
    CompletePagination(document);
    pages = PageCount(document);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  bench::ReportAgainstPdfPeer(state, bench::LibreOfficePdfFigure(path), pages, seconds);
}
BENCHMARK_CAPTURE(BM_LoadAndPaginateLongDocument, Docx, "long.docx")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadAndPaginateLongDocument, Odt, "long.odt")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
