// Breaking a long generated document into lines and measuring the lines'
// widths for the zoom (lines per second at 100 % and 150 %); paginating a
// generated plain document of about 400 pages (pages per second); and
// typing one character on its page 200 in a shown document, which lays out
// again from that page (time per keystroke).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "core/FontManager.h"
#include "core/Formats.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "editing/CommandDispatcher.h"
#include "layout/AfterOperation.h"
#include "layout/CaretAndScroll.h"
#include "layout/LineBreaking.h"
#include "layout/LineGeometry.h"
#include "layout/Pagination.h"
#include "support/HeadlessDocWindow.h"
#include "support/PlainDocument.h"

namespace qm {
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
  InstallLineBreaker();
  TDoc document;
  FillDocument(document);
  document.Zoom = static_cast<std::int32_t>(state.range(0));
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
  SetLineBreaker(nullptr);
}
BENCHMARK(BM_BreakLines)->Arg(100)->Arg(150)->Unit(benchmark::kMillisecond);

// Every page of the plain document from the first, its lines broken afresh.
void BM_PaginatePlainDocument(benchmark::State& state) {
  FontManager();
  InstallLineBreaker();
  TDoc document;
  testing::FillPlainDocument(document);
  std::int64_t pages = 0;
  for (auto _ : state) {
    DiscardLayout(document);
    Paginate(document, 0, 0x7FFFFFFF);
    pages += PageCount(document);
  }
  state.counters["pages"] = PageCount(document);
  state.counters["pages/s"] =
      benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
  SetLineBreaker(nullptr);
}
BENCHMARK(BM_PaginatePlainDocument)->Unit(benchmark::kMillisecond);

// The first paragraph that starts on the page.
std::int32_t ParagraphStartingOnPage(TDoc& document, std::int32_t page) {
  for (std::int32_t i = 0; i < document.ParCount(); ++i) {
    if (PageOfPar(document, i) >= page) return i;
  }
  return 0;
}

// One typed character on page 200 through the typing command, with the
// update after the operation (re-layout from the page, caret, repaint);
// undone outside the timing so that every keystroke meets the same page.
// `arg` 0 types inside a word, 1 types enough to add a line to the
// paragraph, which re-paginates from the page instead of patching it.
void BM_TypeOneCharacterOnPage200(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  FontManager();
  InstallLineBreaker();
  InstallAfterOperationLayout();
  InstallEditingWorkers();
  const testing::THeadlessWindows windows;
  TDoc document(true);
  testing::FillPlainDocument(document);
  Paginate(document, 0, 0x7FFFFFFF);
  const std::int32_t paragraph = ParagraphStartingOnPage(document, 200);
  const bool addLine = state.range(0) == 1;
  std::u16string typed = addLine ? std::u16string(90, u'w') + u" " : u"e";
  for (auto _ : state) {
    SetCaret(document, MakePos(paragraph, 3), kCaretCollapseSelection);
    testing::HeadlessWindowOf(document).calls.clear();  // it records every call
    testing::HeadlessWindowOf(document).invalidated.clear();
    const auto start = Clock::now();
    PerformCommand(document, dcTypeText, &typed, 0);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    document.Undo();
  }
  state.counters["page"] = PageOfPar(document, paragraph);
  state.counters["pages"] = PageCount(document);
  SetPostActionLayout(nullptr);
  SetLineBreaker(nullptr);
}
BENCHMARK(BM_TypeOneCharacterOnPage200)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qm
