// The time from a key to its picture in the document window, on page 200 of
// the long benchmark document: the key event, the typing or deleting
// command with its layout, and the window's paint, typed letters and
// Backspace by turns. Held against one frame of a 60 Hz screen, 16 ms, at
// the median and the 99th percentile.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "LongDocWindow.h"

namespace qm {
namespace {

void BM_KeystrokeToPaintAtPage200(benchmark::State& state) {
  bench::TLongDocWindow opened;
  if (const std::string error = opened.OpenAtPage(bench::kWindowBenchPage); !error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  {
    TDoc& document = opened.Document();
    TDocForm& window = opened.Window();
    window.repaint();

    std::vector<double> times;
    bool letter = true;
    for (auto _ : state) {
      times.push_back(opened.KeystrokeToPaint(letter));
      letter = !letter;
    }
    state.counters["median ms"] = bench::Percentile(times, 0.5);
    state.counters["p99 ms"] = bench::Percentile(times, 0.99);
    state.counters["goal ms"] = bench::kFrameMs;
    // Where the keys went: the caret's page (from 1) and the steps they made.
    state.counters["page"] = PageOfPar(document, document.Caret.paragraph) + 1;
    state.counters["steps"] = static_cast<double>(document.UndoList.size());
  }
}
BENCHMARK(BM_KeystrokeToPaintAtPage200)->Iterations(400)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
