// The status bar's update after a keystroke on page 200 of the long
// benchmark document: the panels' facts gathered from the document (the
// caret's page, section, line and column among them), the texts measured
// and the bar repainted, beside the keystroke-to-paint of the same run (a
// letter and Backspace by turns), which the update follows every time.
// Reported: the update's median and p99, the keystroke's median and the
// share of it the update takes.
//   quilmere_bench --benchmark_filter=StatusBar
#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <memory>
#include <vector>

#include "LongDocWindow.h"
#include "support/ScriptedCommandContext.h"
#include "ui/commands/CommandManager.h"
#include "ui/windows/StatusBar.h"
#include "ui/windows/StatusFacts.h"

namespace qm {
namespace {

void BM_StatusBarUpdateAfterKeystrokeAtPage200(benchmark::State& state) {
  bench::TLongDocWindow opened;
  if (!opened.OpenAtBenchPage(state)) return;
  TDoc& document = opened.Document();
  auto context = std::make_unique<testing::TScriptedCommandContext>();
  context->active = &document;
  context->documents = {&document};
  std::unique_ptr<ICommandContext> previous = SetCommandContext(std::move(context));
  InitCommandManager();
  {
    TStatusBar bar(nullptr);
    bar.resize(1000, 24);
    bar.show();
    QApplication::processEvents();
    const std::uint32_t panels = (1u << kStatusPanelCount) - 1;
    std::vector<double> updates;
    std::vector<double> keys;
    bool letter = true;
    for (auto _ : state) {
      keys.push_back(opened.KeystrokeToPaint(letter));
      letter = !letter;
      const auto start = std::chrono::steady_clock::now();
      bar.SetState(StatusStateOf(&document, panels));
      bar.repaint();
      const std::chrono::duration<double, std::milli> took =
          std::chrono::steady_clock::now() - start;
      updates.push_back(took.count());
    }
    const double updateMs = bench::Percentile(updates, 0.5);
    const double keystrokeMs = bench::Percentile(keys, 0.5);
    state.counters["median ms"] = updateMs;
    state.counters["p99 ms"] = bench::Percentile(updates, 0.99);
    state.counters["keystroke median ms"] = keystrokeMs;
    state.counters["share of keystroke"] = keystrokeMs > 0 ? updateMs / keystrokeMs : 0;
    state.counters["page"] = PageOfPar(document, document.Caret.paragraph) + 1;
  }
  SetCommandContext(std::move(previous));
}
BENCHMARK(BM_StatusBarUpdateAfterKeystrokeAtPage200)
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
