// A keystroke in the long document with the Reveal Formatting panel showing
// the whole document's report, against the same keystroke with the panel
// hidden: the typed letter, the window's repaint and (with the panel) the
// refresh the boards give the panel after the command. Both in one run, so
// that the figure is the report's own cost whatever the machine.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <memory>
#include <vector>

#include "LongDocWindow.h"
#include "core/settings/ConfigMan.h"
#include "dialogs/RevealLinks.h"
#include "dialogs/RevealPanel.h"
#include "editing/RevealReport.h"
#include "support/ScriptedCommandContext.h"
#include "ui/commands/CommandContext.h"

namespace qm {
namespace {

void BM_RevealPanelKeystrokeAgainstHidden(benchmark::State& state) {
  bench::TLongDocWindow window;
  if (!window.OpenAtBenchPage(state)) return;
  auto scripted = std::make_unique<testing::TScriptedCommandContext>();
  scripted->active = &window.Document();
  scripted->documents = {&window.Document()};
  std::unique_ptr<ICommandContext> previous = SetCommandContext(std::move(scripted));
  auto& general = GetConfigMan().Options().general;
  const std::int32_t savedFlags = general.flags;
  general.flags = static_cast<std::int32_t>(static_cast<std::uint32_t>(general.flags) |
                                            kRevealWholeScopeFlag | kRevealDirectOnlyFlag);
  auto panel = std::make_unique<TRevealPanel>(nullptr);
  panel->resize(300, 700);
  panel->show();
  QApplication::processEvents();

  std::vector<double> shown, hidden;
  for (auto _ : state) {
    for (const bool withPanel : {true, false}) {
      const auto start = std::chrono::steady_clock::now();
      double took = window.KeystrokeToPaint(true);
      if (withPanel) {
        panel->Refresh();
        took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                   .count();
      }
      (withPanel ? shown : hidden).push_back(took);
      window.KeystrokeToPaint(false);
      if (withPanel) panel->Refresh();
    }
  }
  const double shownMs = bench::Percentile(shown, 0.5);
  const double hiddenMs = bench::Percentile(hidden, 0.5);
  state.counters["panel_shown_ms"] = shownMs;
  state.counters["panel_hidden_ms"] = hiddenMs;
  state.counters["shown_over_hidden"] = hiddenMs > 0 ? shownMs / hiddenMs : 0;
  state.counters["report_links"] = static_cast<double>(panel->Shown().fragments.size());
  panel.reset();
  general.flags = savedFlags;
  SetCommandContext(std::move(previous));
}
BENCHMARK(BM_RevealPanelKeystrokeAgainstHidden)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
