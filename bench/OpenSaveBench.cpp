// Opening the long RTF document of the shared benchmark documents through the
// open routine (reading and the passes after it), opening plus laying out
// every page, and saving it as plain text, beside the reference figures
// measured for other programs on the same file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/FontManager.h"
#include "core/Unicode.h"
#include "document/Document.h"
#include "formats/Dispatch.h"
#include "formats/Open.h"
#include "layout/AfterOperation.h"
#include "layout/LineBreaking.h"
#include "layout/Pagination.h"

namespace qm {
namespace {

constexpr const char* kReference =
    "reference long.rtf: LibreOffice 7.4 6.8 s to text, 10.3 s to PDF (313 pages); "
    "AbiWord 3.0 1.6 s to text, 8.6 s to PDF (300 pages)";

std::filesystem::path LongRtf() {
  const char* shared = std::getenv("QUILMERE_SHARED_DIR");
  const std::filesystem::path folder = shared ? shared : QUILMERE_SHARED_DEFAULT;
  return folder / "bench-docs" / "long.rtf";
}

bool Open(TDoc& document) {
  TDocOpeningOptions options;
  options.fileName = Utf8ToUtf16(LongRtf().string());
  options.mode = kOpenComplete;
  return LoadFromFile(document, options);
}

void BM_LoadLongRtf(benchmark::State& state) {
  if (!std::filesystem::exists(LongRtf())) {
    state.SkipWithError("long.rtf not found: set QUILMERE_SHARED_DIR");
    return;
  }
  for (auto _ : state) {
    TDoc document(false);
    if (!Open(document)) state.SkipWithError("long.rtf did not open");
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(std::filesystem::file_size(LongRtf())));
  state.SetLabel(kReference);
}
BENCHMARK(BM_LoadLongRtf)->Unit(benchmark::kMillisecond);

void BM_LoadAndPaginateLongRtf(benchmark::State& state) {
  if (!std::filesystem::exists(LongRtf())) {
    state.SkipWithError("long.rtf not found: set QUILMERE_SHARED_DIR");
    return;
  }
  FontManager();
  InstallLineBreaker();
  InstallAfterOperationLayout();
  std::int32_t pages = 0;
  for (auto _ : state) {
    TDoc document(false);
    Open(document);
    CompletePagination(document);
    pages = PageCount(document);
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(std::filesystem::file_size(LongRtf())));
  state.counters["pages"] = pages;
  state.SetLabel(kReference);
}
BENCHMARK(BM_LoadAndPaginateLongRtf)->Unit(benchmark::kMillisecond);

void BM_SaveLongRtfAsText(benchmark::State& state) {
  if (!std::filesystem::exists(LongRtf())) {
    state.SkipWithError("long.rtf not found: set QUILMERE_SHARED_DIR");
    return;
  }
  TDoc document(false);
  Open(document);
  const std::filesystem::path target = std::filesystem::temp_directory_path() / "qm-bench-long.txt";
  std::int64_t bytes = 0;
  for (auto _ : state) {
    TDocSavingOptions options;
    options.format = kFormatTXT;
    options.flags = kSaveCopy;
    options.fileName = Utf8ToUtf16(target.string());
    options.range = WholeDocumentRange(document);
    WriteDocument(document, options);
    bytes = static_cast<std::int64_t>(std::filesystem::file_size(target));
  }
  std::filesystem::remove(target);
  state.SetBytesProcessed(state.iterations() * bytes);
  state.SetLabel(kReference);
}
BENCHMARK(BM_SaveLongRtfAsText)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
