// The statistics of the long RTF document of the shared benchmark documents,
// its word frequencies and a walk by word starts from its start to its end, beside LibreOffice
// converting the same file to ODT (whose meta.xml carries its statistics)
// and Python's collections.Counter over our text export of it, timed in the
// same run when LibreOffice and Python are installed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "LibreOfficePdfPeer.h"
#include "LongRtf.h"
#include "core/FontManager.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "editing/WordFrequencies.h"
#include "formats/Dispatch.h"
#include "formats/FormatServices.h"
#include "formats/Open.h"
#include "layout/Pagination.h"
#include "layout/Statistics.h"
#include "layout/WordsAndSentences.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// The document opened and laid out once for the benchmarks that read it.
TDoc* PaginatedLongDocument() {
  static std::unique_ptr<TDoc> document = [] {
    if (!fs::exists(bench::LongRtfPath())) return std::unique_ptr<TDoc>();
    FontManager();
    auto opened = std::make_unique<TDoc>(false);
    TDocOpeningOptions options;
    options.fileName = Utf8ToUtf16(bench::LongRtfPath().string());
    options.mode = kOpenComplete;
    if (!LoadFromFile(*opened, options)) return std::unique_ptr<TDoc>();
    CompletePagination(*opened);
    return opened;
  }();
  return document.get();
}

void BM_StatisticsOfLongRtf(benchmark::State& state) {
  TDoc* document = PaginatedLongDocument();
  if (!document) {
    state.SkipWithError("long.rtf not found: set QUILMERE_SHARED_DIR");
    return;
  }
  TDocStatistics statistics;
  for (auto _ : state) {
    statistics = CollectStatistics(*document, false);
    benchmark::DoNotOptimize(statistics.words);
  }
  state.counters["words"] = statistics.words;
  state.counters["sentences"] = statistics.sentences;
  state.SetLabel("beside BM_LibreOfficeOdtOfLongRtf");
}
BENCHMARK(BM_StatisticsOfLongRtf)->Unit(benchmark::kMillisecond);

// Ctrl+Right from the document's start until it stops, one call a key press.
void BM_WordRightThroughLongRtf(benchmark::State& state) {
  TDoc* document = PaginatedLongDocument();
  if (!document) {
    state.SkipWithError("long.rtf not found: set QUILMERE_SHARED_DIR");
    return;
  }
  std::int64_t steps = 0;
  for (auto _ : state) {
    steps = 0;
    for (TDocPos at = MakePos(0, 0);; ++steps) {
      const TDocPos next = WordRightPos(*document, at);
      if (ComparePos(next, at) == 0) break;
      at = next;
    }
  }
  state.counters["steps"] = static_cast<double>(steps);
  state.counters["steps/s"] = benchmark::Counter(static_cast<double>(steps) * state.iterations(),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WordRightThroughLongRtf)->Unit(benchmark::kMillisecond);

// The overused-words tool's frequencies: every paragraph's word index built
// again, grouped and filtered.
void BM_WordFrequenciesOfLongRtf(benchmark::State& state) {
  TDoc* document = PaginatedLongDocument();
  if (!document) {
    state.SkipWithError("long.rtf not found: set QUILMERE_SHARED_DIR");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    document->WordFrequencies.Invalidate();
    for (auto& paragraph : document->Pars)
      paragraph->flags &= static_cast<std::uint16_t>(~kParWordIndexValid);
    state.ResumeTiming();
    CollectWordFrequencies(*document);
  }
  state.counters["entries"] = static_cast<double>(document->WordFrequencies.entries.size());
  state.SetLabel("beside BM_PythonCounterOfLongRtfText and BM_StatisticsOfLongRtf");
}
BENCHMARK(BM_WordFrequenciesOfLongRtf)->Unit(benchmark::kMillisecond);

// The peer of the frequencies: Python counting the words of our text export
// with collections.Counter under the same word rule (process start
// included, as a user would run it).
void BM_PythonCounterOfLongRtfText(benchmark::State& state) {
  TDoc* document = PaginatedLongDocument();
  if (!document) {
    state.SkipWithError("long.rtf not found: set QUILMERE_SHARED_DIR");
    return;
  }
  if (std::system("python3 -c pass >/dev/null 2>&1") != 0) {
    state.SkipWithError("python3 is not installed");
    return;
  }
  const fs::path folder = fs::temp_directory_path() / "quilmere-bench-counter";
  fs::create_directories(folder);
  TDocSavingOptions export_;
  export_.target = kTargetMemory;
  export_.format = kFormatTXT;
  export_.encoding = kEncodingUtf8;
  export_.range = WholeDocumentRange(*document);
  WriteDocument(*document, export_);
  std::ofstream(folder / "long.txt", std::ios::binary) << export_.memory;
  std::ofstream(folder / "count.py") << R"PY(
import collections, re, sys
text = open(sys.argv[1], encoding="utf-8-sig").read().replace("\u2019", "'")
token = re.compile(r"\d+(?:[.,:/]\d+)*[^\W_]*|[^\W\d_][^\W_]*(?:'[^\W_]+)*")
counts = collections.Counter(t.lower() for t in token.findall(text))
print(len(counts))
)PY";
  const std::string command = "python3 '" + (folder / "count.py").string() + "' '" +
                              (folder / "long.txt").string() + "' >/dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("python3 failed to count");
  }
  fs::remove_all(folder);
  state.SetLabel("peer: python3 collections.Counter over our text export");
}
BENCHMARK(BM_PythonCounterOfLongRtfText)->Unit(benchmark::kMillisecond)->Iterations(3);

// The peer: LibreOffice's whole process converting long.rtf to ODT, with a
// profile of its own so that a running office is left alone.
void BM_LibreOfficeOdtOfLongRtf(benchmark::State& state) {
  if (!fs::exists(bench::LongRtfPath())) {
    state.SkipWithError("long.rtf not found: set QUILMERE_SHARED_DIR");
    return;
  }
  if (!bench::HaveLibreOfficePeer()) {
    state.SkipWithError("LibreOffice (soffice) is not installed or left out");
    return;
  }
  const fs::path folder = fs::temp_directory_path() / "quilmere-bench-statistics";
  for (auto _ : state) {
    fs::remove_all(folder);
    const std::string command = "soffice -env:UserInstallation=file://" + folder.string() +
                                "/profile --headless --convert-to odt --outdir '" +
                                folder.string() + "' '" + bench::LongRtfPath().string() +
                                "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0 || !fs::exists(folder / "long.odt"))
      state.SkipWithError("LibreOffice did not convert long.rtf");
  }
  fs::remove_all(folder);
  state.SetLabel("peer: LibreOffice, long.rtf to ODT with its statistics");
}
BENCHMARK(BM_LibreOfficeOdtOfLongRtf)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace qm
