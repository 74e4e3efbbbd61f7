// The status bar's and the rulers' update after a keystroke on page 200 of
// the long benchmark document, beside the keystroke-to-paint of the same run
// (a letter and Backspace by turns), which the updates follow every time.
// The status bar: the panels' facts gathered from the document (the caret's
// page, section, line and column among them), the texts measured and the bar
// repainted. The rulers: their snapshot taken and compared, and repainted
// when it changed (a keystroke inside a paragraph changes nothing they show);
// beside it the repaint of a horizontal ruler whose snapshot did change.
// Reported: the status bar's median and p99, the rulers' median and p99, the
// two together, a changed ruler's repaint, the keystroke's median and the
// share of it the two updates take.
//   quilmere_bench --benchmark_filter=StatusBar
#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <memory>
#include <vector>

#include "LongDocWindow.h"
#include "core/settings/ConfigMan.h"
#include "support/ScriptedCommandContext.h"
#include "ui/commands/CommandManager.h"
#include "ui/windows/DocumentWindow.h"
#include "ui/windows/Rulers.h"
#include "ui/windows/StatusBar.h"
#include "ui/windows/StatusFacts.h"

namespace qm {
namespace {

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

void BM_StatusBarUpdateAfterKeystrokeAtPage200(benchmark::State& state) {
  // Both rulers shown, as the window has them by default in page layout.
  const TViewSwitches savedSwitches = GetConfigMan().ViewSwitches();
  TViewSwitches switches = savedSwitches;
  switches.horizontalRuler = true;
  switches.verticalRuler = true;
  GetConfigMan().SetViewSwitches(switches);
  bench::TLongDocWindow opened;
  if (!opened.OpenAtBenchPage(state)) {
    GetConfigMan().SetViewSwitches(savedSwitches);
    return;
  }
  TDoc& document = opened.Document();
  TDocForm& window = opened.Window();
  window.RefreshRulers();
  QApplication::processEvents();
  TRuler& ruler = *window.Ruler();
  TRuler& verRuler = *window.VerRuler();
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
    std::vector<double> rulers;
    std::vector<double> both;
    std::vector<double> changedRuler;
    std::vector<double> keys;
    bool letter = true;
    for (auto _ : state) {
      keys.push_back(opened.KeystrokeToPaint(letter));
      letter = !letter;
      const auto start = std::chrono::steady_clock::now();
      bar.SetState(StatusStateOf(&document, panels));
      bar.repaint();
      updates.push_back(MillisecondsSince(start));
      const auto rulerStart = std::chrono::steady_clock::now();
      const int painted = ruler.RepaintCount() + verRuler.RepaintCount();
      window.RefreshRulers();
      if (ruler.RepaintCount() + verRuler.RepaintCount() != painted) {
        ruler.repaint();
        verRuler.repaint();
      }
      rulers.push_back(MillisecondsSince(rulerStart));
      both.push_back(updates.back() + rulers.back());
      state.PauseTiming();
      const auto changedStart = std::chrono::steady_clock::now();
      ruler.Invalidate();
      ruler.Refresh();
      ruler.repaint();
      changedRuler.push_back(MillisecondsSince(changedStart));
      state.ResumeTiming();
    }
    const double updateMs = bench::Percentile(updates, 0.5);
    const double bothMs = bench::Percentile(both, 0.5);
    const double keystrokeMs = bench::Percentile(keys, 0.5);
    state.counters["median ms"] = updateMs;
    state.counters["p99 ms"] = bench::Percentile(updates, 0.99);
    state.counters["rulers median ms"] = bench::Percentile(rulers, 0.5);
    state.counters["rulers p99 ms"] = bench::Percentile(rulers, 0.99);
    state.counters["status and rulers median ms"] = bothMs;
    state.counters["changed ruler median ms"] = bench::Percentile(changedRuler, 0.5);
    state.counters["keystroke median ms"] = keystrokeMs;
    state.counters["share of keystroke"] = keystrokeMs > 0 ? bothMs / keystrokeMs : 0;
    state.counters["page"] = PageOfPar(document, document.Caret.paragraph) + 1;
    state.counters["rulers shown"] = (ruler.isVisible() ? 1 : 0) + (verRuler.isVisible() ? 1 : 0);
  }
  SetCommandContext(std::move(previous));
  GetConfigMan().SetViewSwitches(savedSwitches);
}
BENCHMARK(BM_StatusBarUpdateAfterKeystrokeAtPage200)
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
