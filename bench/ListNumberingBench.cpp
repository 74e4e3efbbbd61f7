// Renumbering a 400-page document whose every paragraph is a list item,
// after one edit moved an item of the middle one level deeper: only the
// labels after it change. Shown beside the first renumbering of the same
// document (every label built and laid out), measured in the same run.
#include <benchmark/benchmark.h>

#include "core/AttrAccess.h"
#include "document/AutoLists.h"
#include "document/Document.h"
#include "document/ListNumbering.h"
#include "document/NumberFormats.h"
#include "support/PlainDocument.h"

namespace qm {
namespace {

TAutoList& ListAllParagraphs(TDoc& document) {
  document.ListDefs.push_back(NewAutoList());
  TAutoList& list = *document.ListDefs.back();
  for (int k = 0; k < kListLevelCount; ++k) {
    list.Level(k).numberingStyle = k % 2 ? kNumberingLowerLetter : kNumberingDecimal;
    list.Level(k).levelText = std::u16string(1, static_cast<char16_t>(k)) + u".";
  }
  for (std::int32_t p = 0; p < document.ParCount(); ++p) {
    SetAttr(document.Par(p).format, kParList, list.Ref());
    SetAttr(document.Par(p).format, kParListLevel, p % 3);
  }
  return list;
}

void BM_RenumberListsAfterOneEdit(benchmark::State& state) {
  TDoc document;
  testing::FillPlainDocument(document);
  ListAllParagraphs(document);
  const bool firstRun = state.range(0) != 0;
  TPar& middle = document.Par(document.ParCount() / 2);
  std::int32_t level = GetAttr(middle.format, kParListLevel);
  RenumberLists(document);
  for (auto _ : state) {
    if (firstRun) {
      state.PauseTiming();
      for (auto& par : document.Pars) par->listLabel.reset();
      state.ResumeTiming();
    } else {
      level = level == 0 ? 1 : 0;
      SetAttr(middle.format, kParListLevel, level);
    }
    RenumberLists(document);
  }
  state.counters["paragraphs"] = document.ParCount();
  state.counters["paragraphs/s"] = benchmark::Counter(
      static_cast<double>(document.ParCount()) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenumberListsAfterOneEdit)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("first")
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
