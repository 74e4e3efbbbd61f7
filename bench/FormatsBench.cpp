// Interning and comparing character formats: the work a reader does for every
// run of text, and a layout for every line start.
#include <benchmark/benchmark.h>

#include "core/Formats.h"

namespace qm {
namespace {

TFontFormat Variant(int i) {
  TFontFormat format;
  SetDefaultCharFormat(format);
  format[kCharSize] = 16 + i % 40;
  format[kCharBold] = (i / 40) % 2;
  format[kCharColor] = i / 80;
  return format;
}

void BM_InternExistingFormats(benchmark::State& state) {
  const int distinct = static_cast<int>(state.range(0));
  for (int i = 0; i < distinct; ++i) InternCharFormat(Variant(i));
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(InternCharFormat(Variant(i)));
    i = (i + 1) % distinct;
  }
}
BENCHMARK(BM_InternExistingFormats)->Arg(16)->Arg(700);

void BM_CompareFormats(benchmark::State& state) {
  const TFontFormat a = Variant(3);
  const TFontFormat b = Variant(3);
  for (auto _ : state) benchmark::DoNotOptimize(SameCharFormat(a, b));
}
BENCHMARK(BM_CompareFormats);

}  // namespace
}  // namespace qm
