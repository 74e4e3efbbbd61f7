// The Word binary reader's throughput on the long document of the shared
// benchmark documents, read from memory through the open routine; the RTF
// reader's figure on the same document is BM_OpenLongRtfFromMemory of this
// run, and antiword's time to text on the file is measured in the same run
// when it is installed. Opening plus laying out every page is held against
// LibreOffice's conversion of the same file to PDF in the same run: the goal
// is at least 20 times faster, with a page count within 2 % of its own.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "LibreOfficePdfPeer.h"
#include "core/FontManager.h"
#include "document/Document.h"
#include "formats/word/WordReader.h"
#include "formats/Open.h"
#include "layout/Pagination.h"

namespace qm {
namespace {

std::filesystem::path LongDocPath() {
  const char* shared = std::getenv("QUILMERE_SHARED_DIR");
  const std::filesystem::path folder = shared ? shared : QUILMERE_SHARED_DEFAULT;
  return folder / "bench-docs" / "long.doc";
}

const std::string& LongDoc() {
  static const std::string bytes = [] {
    std::ifstream in(LongDocPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  return bytes;
}

// antiword turning the file into text, wall time of the process.
std::string WordReadPeerFigure() {
  const std::string command = "antiword -w 0 '" + LongDocPath().string() + "' > /dev/null 2>&1";
  if (std::system("command -v antiword > /dev/null 2>&1") != 0) return "antiword not installed";
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  char text[160];
  std::snprintf(text, sizeof text, "peer long.doc: antiword %.2f s to text%s (this run)",
                took.count(), status == 0 ? "" : ", failed");
  return text;
}

bool OpenFromMemory(TDoc& document, const std::string& bytes) {
  TDocOpeningOptions options;
  options.sourceKind = kSourceMemory;
  options.format = kFormatWord;
  options.block = reinterpret_cast<const std::uint8_t*>(bytes.data());
  options.blockSize = static_cast<std::uint32_t>(bytes.size());
  options.mode = kOpenComplete;
  return LoadFromFile(document, options);
}

void BM_OpenLongDocFromMemory(benchmark::State& state) {
  const std::string& bytes = LongDoc();
  if (bytes.empty()) {
    state.SkipWithError("long.doc not found: set QUILMERE_SHARED_DIR");
    return;
  }
  InstallWordReader();
  static const std::string peer = WordReadPeerFigure();
  std::int64_t paragraphs = 0;
  for (auto _ : state) {
    TDoc document(false);
    if (!OpenFromMemory(document, bytes)) {
      state.SkipWithError("long.doc could not be read");
      return;
    }
    paragraphs = document.ParCount();
    benchmark::DoNotOptimize(paragraphs);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
  state.counters["paragraphs"] = static_cast<double>(paragraphs);
  state.SetLabel(peer + "; RTF reader: BM_OpenLongRtfFromMemory");
}
BENCHMARK(BM_OpenLongDocFromMemory)->Unit(benchmark::kMillisecond);

void BM_OpenAndPaginateLongDoc(benchmark::State& state) {
  const std::string& bytes = LongDoc();
  if (bytes.empty()) {
    state.SkipWithError("long.doc not found: set QUILMERE_SHARED_DIR");
    return;
  }
  InstallWordReader();
  FontManager();
  std::int32_t pages = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    TDoc document(false);
    if (!OpenFromMemory(document, bytes)) {
      state.SkipWithError("long.doc could not be read");
      return;
    }
    CompletePagination(document);
    pages = PageCount(document);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  bench::ReportAgainstPdfPeer(state, bench::LibreOfficePdfFigure(LongDocPath()), pages, seconds);
}
BENCHMARK(BM_OpenAndPaginateLongDoc)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
