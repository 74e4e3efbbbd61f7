// Breaking a long generated document into lines and measuring the lines'
// widths for the zoom (lines per second at 100 % and 150 %); paginating a
// generated plain document of about 400 pages (pages per second); and
// typing one character on its page 200 in a shown document, which lays out
// again from that page (time per keystroke). The same for a table of about
// 60 pages (pages per second beside the plain document's, and a keystroke
// in a cell on its page 30).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "PaginationLoop.h"
#include "core/FontManager.h"
#include "core/Formats.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "document/TableRows.h"
#include "editing/CommandDispatcher.h"
#include "layout/CaretAndScroll.h"
#include "layout/LineBreaking.h"
#include "layout/LineGeometry.h"
#include "layout/Pagination.h"
#include "layout/ViewGeometry.h"
#include "support/HeadlessDocWindow.h"
#include "support/PlainDocument.h"
#include "support/TableDocument.h"

namespace qm::layout_bench {
namespace {

constexpr int kParagraphs = 1500;
constexpr std::int32_t kTextWidth = 9360;  // twips: a letter page with one-inch margins

constexpr std::u16string_view kWords[] = {
    u"the",   u"layout",    u"measures",  u"every",  u"character", u"of",      u"a",
    u"line",  u"breaks",    u"at",        u"spaces", u"and",       u"hyphens", u"well-known",
    u"words", u"justified", u"paragraph", u"zoom",   u"Widths",    u"AVATAR",  u"typography"};

// A deterministic document: paragraphs of 30 to 150 words, a few in bold
// or at another size.
void FillDocument(TDoc& document) {
  std::uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  const TFontRef serif = FindOrAddFont(u"Liberation Serif").ref;
  for (int p = 0; p < kParagraphs; ++p) {
    TPar& par = document.AppendPar();
    par.AppendTag(kCharFont, serif);
    const int words = 30 + static_cast<int>(next() % 120);
    for (int w = 0; w < words; ++w) {
      if (next() % 40 == 0) par.AppendTag(kCharBold, static_cast<std::int32_t>(next() % 2));
      if (next() % 60 == 0) par.AppendTag(kCharSize, 20 + static_cast<std::int32_t>(next() % 12));
      par.AppendText(kWords[next() % std::size(kWords)]);
      par.AppendText(u" ");
    }
    par.AppendTag(kTagSpecialChar, kSpecialParMark);
    if (p % 3 == 0) SetAttr(par.format, kParAlignment, 3);
    par.ResolveFormats();
  }
}

void BM_BreakLines(benchmark::State& state) {
  FontManager();
  TDoc document;
  FillDocument(document);
  ViewOf(document).Zoom = static_cast<std::int32_t>(state.range(0));
  std::int64_t lines = 0;
  for (auto _ : state) {
    for (std::int32_t i = 1; i < document.ParCount(); ++i) {
      TPar& par = document.Par(i);
      par.Layout(0, kTextWidth, nullptr);
      // As painting does: the paragraph's text is built once for all its lines.
      SetCurrentPar(&par);
      for (TLine* line : par.lines) EnsureWidths(*line);
      ClearCurrentPar();
      lines += par.LineCount();
    }
  }
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BreakLines)->Arg(100)->Arg(150)->Unit(benchmark::kMillisecond);

// Every page of the document from the first, its lines broken afresh.
void PaginateEveryPage(benchmark::State& state, void (*fill)(TDoc&, int), int size) {
  FontManager();
  TDoc document;
  fill(document, size);
  bench::PaginateEveryIteration(state, document);
}

void BM_PaginatePlainDocument(benchmark::State& state) {
  PaginateEveryPage(state, testing::FillPlainDocument, testing::kPlainDocumentParagraphs);
}
BENCHMARK(BM_PaginatePlainDocument)->Unit(benchmark::kMillisecond);

// The first paragraph that starts on the page.
std::int32_t ParagraphStartingOnPage(TDoc& document, std::int32_t page) {
  for (std::int32_t i = 0; i < document.ParCount(); ++i) {
    if (PageOfPar(document, i) >= page) return i;
  }
  return 0;
}

// Types into a shown document, timing the typing command with the update
// after the operation (re-layout from the page, caret, repaint); undone
// outside the timing so that every keystroke meets the same page.
template <class TChoose>
void TypeOneCharacter(benchmark::State& state, void (*fill)(TDoc&, int), int size, TChoose choose,
                      std::u16string typed) {
  using Clock = std::chrono::steady_clock;
  FontManager();
  InstallEditingWorkers();
  const testing::THeadlessWindows windows;
  TDoc document(true);
  fill(document, size);
  Paginate(document, 0, 0x7FFFFFFF);
  const TDocPos at = choose(document);
  for (auto _ : state) {
    SetCaret(document, at, kCaretCollapseSelection);
    testing::HeadlessWindowOf(document).calls.clear();  // it records every call
    testing::HeadlessWindowOf(document).invalidated.clear();
    const auto start = Clock::now();
    PerformCommand(document, dcTypeText, &typed, 0);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    document.Undo();
  }
  state.counters["page"] = PageOfPar(document, at.paragraph);
  state.counters["pages"] = PageCount(document);
}

// One typed character on page 200 of the plain document. `arg` 0 types
// inside a word, 1 types enough to add a line to the paragraph, which
// re-paginates from the page instead of patching it.
void BM_TypeOneCharacterOnPage200(benchmark::State& state) {
  TypeOneCharacter(
      state, testing::FillPlainDocument, testing::kPlainDocumentParagraphs,
      [](TDoc& document) { return MakePos(ParagraphStartingOnPage(document, 200), 3); },
      state.range(0) == 1 ? std::u16string(90, u'w') + u" " : u"e");
}
BENCHMARK(BM_TypeOneCharacterOnPage200)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The long table; BM_PaginatePlainDocument is the figure it stands beside.
void BM_PaginateLongTable(benchmark::State& state) {
  PaginateEveryPage(state, testing::FillTableDocument, testing::kTableDocumentRows);
}
BENCHMARK(BM_PaginateLongTable)->Unit(benchmark::kMillisecond);

// One paragraph of `characters` characters, as a text file of one line opens
// (short words in the running font): at one and at four million characters
// it must lay out as many pages per second, the layout staying linear in the
// paragraph's length however many pages it fills.
void FillOneParagraph(TDoc& document, int characters) {
  document.Hyphenation.AutoHyphenate = false;
  TPar& par = document.Par(0);
  std::u16string text;
  text.reserve(static_cast<std::size_t>(characters));
  while (text.size() + 5 <= static_cast<std::size_t>(characters)) text += u"word ";
  par.AppendText(text);
  par.AppendTag(kTagSpecialChar, kSpecialParMark);
}

void BM_PaginateOneLongParagraph(benchmark::State& state) {
  PaginateEveryPage(state, FillOneParagraph, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_PaginateOneLongParagraph)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

// One character typed into a cell on page 30 of the long table, the
// second cell of the first row that starts there: `arg` 0 inside a word, 1
// enough to add a line to the cell, which lays the table out again from the
// page.
void BM_TypeOneCharacterInTableOnPage30(benchmark::State& state) {
  TypeOneCharacter(
      state, testing::FillTableDocument, testing::kTableDocumentRows,
      [](TDoc& document) {
        std::int32_t paragraph = ParagraphStartingOnPage(document, 29);
        while (IsRowEnd(document, paragraph) || CellIndex(document, paragraph) != 1) ++paragraph;
        return MakePos(paragraph, 1);
      },
      state.range(0) == 1 ? std::u16string(40, u'w') + u" " : u"e");
}
BENCHMARK(BM_TypeOneCharacterInTableOnPage30)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qm::layout_bench
