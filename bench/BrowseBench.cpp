// Stepping through the long document of the shared benchmark documents by
// heading (Next with the Heading kind), one step a measured iteration,
// beside a Find Next of a word over the same document in the same run.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "LongRtf.h"
#include "document/Document.h"
#include "formats/rtf/RtfReader.h"
#include "language/SearchCommands.h"
#include "layout/CaretAndScroll.h"
#include "layout/SelectionQueries.h"
#include "ui/commands/BrowseObjects.h"

namespace qm {
namespace {

TDoc& LongDocumentToBrowse() {
  static const TReadRtfResult read = ReadRtfDocument(bench::LongRtf());
  return *read.document;
}

void BM_NextHeading(benchmark::State& state) {
  if (bench::LongRtf().empty()) {
    state.SkipWithError("long.rtf not found: set QUILMERE_SHARED_DIR");
    return;
  }
  TDoc& document = LongDocumentToBrowse();
  SetCaret(document, MakePos(0, 0), kCaretCollapseSelection | kCaretNoRefresh);
  std::int64_t steps = 0, wraps = 0;
  for (auto _ : state) {
    const TDocPos before = document.Caret;
    BrowseObject(document, kBrowseHeading, true);
    ++steps;
    if (ComparePos(document.Caret, before) == 0) {
      // Past the last heading: start again from the top.
      state.PauseTiming();
      SetCaret(document, MakePos(0, 0), kCaretCollapseSelection | kCaretNoRefresh);
      ++wraps;
      state.ResumeTiming();
    }
  }
  state.counters["steps"] = static_cast<double>(steps);
  state.counters["passes"] = static_cast<double>(wraps);
}
BENCHMARK(BM_NextHeading)->Unit(benchmark::kMicrosecond);

void BM_FindNextWord(benchmark::State& state) {
  if (bench::LongRtf().empty()) {
    state.SkipWithError("long.rtf not found: set QUILMERE_SHARED_DIR");
    return;
  }
  TDoc& document = LongDocumentToBrowse();
  SetCaret(document, MakePos(0, 0), kCaretCollapseSelection | kCaretNoRefresh);
  TFindReplace find;
  find.findWhat = u"people";
  if (!find.ValidateFindWhat(true)) {
    state.SkipWithError("the word does not compile");
    return;
  }
  for (auto _ : state) find.FindNext(document);
}
BENCHMARK(BM_FindNextWord)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qm
