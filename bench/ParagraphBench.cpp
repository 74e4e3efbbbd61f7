// Normalising paragraph content: characters per second for a paragraph as a
// reader writes it (a switch for every formatting control word, most of them
// cancelled by the next one) and for one whose switches are all needed. The
// first must not fall behind the second as the paragraph grows.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/FontManager.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Paragraph.h"

namespace qm {
namespace {

void FillParagraph(TPar& par, std::int64_t characters, bool cancelling) {
  par.AppendTag(kCharFont, FindOrAddFont(u"Liberation Serif").ref);
  for (std::int64_t i = 0; i < characters; ++i) {
    if (cancelling) {
      par.AppendTag(kCharBold, 1);
      par.AppendTag(kCharItalic, 1);
      par.AppendTag(kCharBold, 0);
      par.AppendTag(kCharItalic, 0);
    } else {
      par.AppendTag(kCharBold, static_cast<std::int32_t>(i % 2));
    }
    par.AppendText(u"x");
  }
  par.AppendTag(kTagSpecialChar, kSpecialParMark);
}

void BM_ResolveFormats(benchmark::State& state) {
  FontManager();
  const std::int64_t characters = state.range(0);
  const bool cancelling = state.range(1) != 0;
  TDoc document;
  TPar& par = document.AppendPar();
  for (auto _ : state) {
    state.PauseTiming();
    par.content.clear();
    par.length = 0;
    FillParagraph(par, characters, cancelling);
    state.ResumeTiming();
    par.ResolveFormats();
  }
  state.counters["chars/s"] = benchmark::Counter(
      static_cast<double>(characters * state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ResolveFormats)
    ->ArgsProduct({{1000, 100000}, {0, 1}})
    ->ArgNames({"chars", "cancelling"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
