// Whole-document editing commands on the long document of the shared
// benchmark documents: upper-casing every paragraph, sorting them and
// joining them all. Each is held against opening the same file with the RTF
// reader, measured in the same run ("open_ms").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "LongRtf.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "editing/CommandDispatcher.h"
#include "editing/ParagraphCommands.h"
#include "editing/TextConversion.h"
#include "formats/rtf/RtfReader.h"

namespace qm {
namespace {

enum TWholeCommand : int { kUpperCase = 0, kSort = 1, kJoin = 2 };

void RunCommand(TDoc& document, int command) {
  const std::int32_t last = document.StoryEnd(kStoryMain);
  switch (command) {
    case kUpperCase: {
      TDocRange all;
      MakeRange(all, 0, 0, last, document.Par(last).length - 1);
      ConvertText(document, nullptr, &all, kConvertUpper, 0, nullptr);
      break;
    }
    case kSort:
      SortPars(document, 0, last, 0);
      break;
    default:
      JoinPars(document, 0, last);
      break;
  }
}

void BM_WholeDocumentCommand(benchmark::State& state) {
  const std::string& bytes = bench::LongRtf();
  if (bytes.empty()) {
    state.SkipWithError("long.rtf not found: set QUILMERE_SHARED_DIR");
    return;
  }
  InstallEditingWorkers();
  double openMs = 0;
  std::int64_t paragraphs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto opening = std::chrono::steady_clock::now();
    TReadRtfResult read = ReadRtfDocument(bytes);
    openMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - opening)
                 .count();
    paragraphs = read.document->ParCount();
    state.ResumeTiming();
    RunCommand(*read.document, static_cast<int>(state.range(0)));
    state.PauseTiming();
    read.document.reset();
    state.ResumeTiming();
  }
  state.counters["open_ms"] = openMs;
  state.counters["paragraphs"] = static_cast<double>(paragraphs);
}
BENCHMARK(BM_WholeDocumentCommand)
    ->Arg(kUpperCase)
    ->Arg(kSort)
    ->Arg(kJoin)
    ->ArgName("upper0_sort1_join2")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
}  // namespace qm
