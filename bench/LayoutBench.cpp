// Breaking a long generated document into lines and measuring the lines'
// widths for the zoom: lines per second at 100 % and 150 %.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "core/FontManager.h"
#include "core/Formats.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Paragraph.h"
#include "layout/LineBreaker.h"
#include "layout/LineGeometry.h"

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

}  // namespace
}  // namespace qm
