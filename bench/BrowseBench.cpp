// Stepping through the long document of the shared benchmark documents by
// heading (Next with the Heading kind), one step a measured iteration,
// beside a Find Next of a word over the same document in the same run. The
// document has no headings of its own: every 50th paragraph is given one,
// so that a step goes as far as a chapter does.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

#include "LongRtf.h"
#include "core/AttrAccess.h"
#include "core/Styles.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "formats/rtf/RtfReader.h"
#include "language/SearchCommands.h"
#include "layout/CaretAndScroll.h"
#include "layout/SelectionQueries.h"
#include "ui/commands/BrowseObjects.h"

namespace qm {
namespace {

// The long document, with a heading every fifty paragraphs and the caret at
// its top; empty (the benchmark ended with the reason) when the shared folder
// does not hold it. Each benchmark keeps its own copy, so that the document
// goes before the line pool its laid-out lines return to.
std::optional<TReadRtfResult> LongDocumentAtTop(benchmark::State& state) {
  if (bench::LongRtf().empty()) {
    state.SkipWithError("long.rtf not found: set QUILMERE_SHARED_DIR");
    return std::nullopt;
  }
  std::optional<TReadRtfResult> read(ReadRtfDocument(bench::LongRtf()));
  TDoc& doc = *read->document;
  TStyle& heading = doc.Styles.AddNewStyle();
  heading.identifier = kStyleHeading1;
  heading.name = heading.displayName = u"Heading 1";
  SetAttr(heading.parFormat, kParOutlineLevel, 0);
  for (std::int32_t p = 50; p < doc.StoryEnd(kStoryMain); p += 50) {
    SetAttr(doc.Par(p).format, kParStyle, heading.Index());
  }
  SetCaret(doc, MakePos(0, 0), kCaretCollapseSelection | kCaretNoRefresh);
  return read;
}

void BM_NextHeading(benchmark::State& state) {
  std::optional<TReadRtfResult> read = LongDocumentAtTop(state);
  if (!read) return;
  TDoc& document = *read->document;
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
  std::optional<TReadRtfResult> read = LongDocumentAtTop(state);
  if (!read) return;
  TDoc& document = *read->document;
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
