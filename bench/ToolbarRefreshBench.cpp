// Refreshing the tool band after a caret move on page 200 of the long
// benchmark document: the toolbar step of the user-interface update (every
// visible bar's enabled and check states, its boxes, and the paint that
// follows), with the caret stepping one character to and fro. Beside it, in
// the same run, one keystroke-to-paint at the same page, the figure the
// refresh must stay well under since it follows every keystroke. Reported:
// the buttons and bars repainted per refresh (counted from the paint events
// the bars receive) and the share of the keystroke's time the refresh takes.
// The keystroke of BM_KeystrokeToPaintAtPage200 can run beside it:
//   quilmere_bench --benchmark_filter='ToolbarRefresh|KeystrokeToPaint'
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPaintEvent>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "LongDocWindow.h"
#include "support/ScriptedCommandContext.h"
#include "ui/commands/CommandEnabling.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/ContextToolbars.h"
#include "ui/input/HotKeys.h"
#include "ui/toolbars/ToolBand.h"
#include "ui/toolbars/ToolbarGlyphs.h"

namespace qm {
namespace {

// Counts, for every paint event a bar of the band receives, the bar and the
// buttons whose rectangles the painted region meets.
class TBarPaintCounter : public QObject {
 public:
  explicit TBarPaintCounter(TCommandBarBand& band) : band_(&band) {
    for (TCommandBar* bar : band.VisibleBars()) bar->installEventFilter(this);
  }
  long long bars = 0;
  long long buttons = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    for (TCommandBar* bar : band_->VisibleBars()) {
      if (bar != watched) continue;
      const QRegion& region = static_cast<QPaintEvent*>(event)->region();
      ++bars;
      for (const TBarItem& item : bar->Items())
        if (item.button && item.button->visible && region.intersects(item.button->bounds))
          ++buttons;
    }
    return false;
  }

 private:
  TCommandBarBand* band_;
};

// Counts the paint events a widget receives.
class TToolbarBenchPaints : public QObject {
 public:
  explicit TToolbarBenchPaints(QWidget& widget) { widget.installEventFilter(this); }
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    paints += event->type() == QEvent::Paint;
    return false;
  }
};

void BM_ToolbarRefreshAfterCaretMoveAtPage200(benchmark::State& state) {
  bench::TLongDocWindow opened;
  if (!opened.OpenAtBenchPage(state)) return;
  TDoc& document = opened.Document();
  TDocForm& window = opened.Window();
  auto context = std::make_unique<testing::TScriptedCommandContext>();
  context->active = &document;
  context->documents = {&document};
  std::unique_ptr<ICommandContext> previous = SetCommandContext(std::move(context));
  InitCommandManager();
  InitHotKeyManager();
  InitCommandBars(96);
  {
    // The band at the top of a main window of the document window's width.
    QWidget host;
    host.resize(1000, 120);
    TCommandBarBand band(&host);
    band.resize(1000, band.TopHeight());
    host.show();
    band.BuildBars(ToolbarMask(ToolbarMaskInputOf(CommandContext())));
    UpdateCommandBarStates(band);
    // The window shows (is exposed) before anything paints.
    QApplication::processEvents();
    TBarPaintCounter counter(band);

    const TDocPos home = document.Caret;
    std::vector<double> times;
    bool forward = true;
    for (auto _ : state) {
      const TDocPos to = forward ? MakePos(home.paragraph, home.offset + 1) : home;
      const auto start = std::chrono::steady_clock::now();
      SetCaret(document, to, kCaretCollapseSelection);
      {
        TConditionCacheScope cache;
        UpdateCommandBarStates(band);
      }
      const std::chrono::duration<double, std::milli> took =
          std::chrono::steady_clock::now() - start;
      times.push_back(took.count());
      forward = !forward;
    }
    const double refreshes = static_cast<double>(times.size());

    // The peer: keystrokes to their paint at the same page, a letter and
    // Backspace by turns; the window's paints are counted, since a window
    // that was never exposed takes its repaints without painting.
    window.repaint();
    TToolbarBenchPaints windowPaints(window);
    std::vector<double> keys;
    for (int i = 0; i < 60; ++i) keys.push_back(opened.KeystrokeToPaint(i % 2 == 0));

    int buttons = 0;
    for (TCommandBar* bar : band.VisibleBars())
      for (const TBarItem& item : bar->Items()) buttons += item.button && item.button->visible;
    const double refreshMs = bench::Percentile(times, 0.5);
    const double keystrokeMs = bench::Percentile(keys, 0.5);
    state.counters["median ms"] = refreshMs;
    state.counters["p99 ms"] = bench::Percentile(times, 0.99);
    state.counters["keystroke median ms"] = keystrokeMs;
    state.counters["share of keystroke"] = keystrokeMs > 0 ? refreshMs / keystrokeMs : 0;
    state.counters["bars shown"] = static_cast<double>(band.VisibleBars().size());
    state.counters["buttons shown"] = buttons;
    state.counters["bars repainted"] = static_cast<double>(counter.bars) / refreshes;
    state.counters["buttons repainted"] = static_cast<double>(counter.buttons) / refreshes;
    state.counters["keystroke paints"] = windowPaints.paints / static_cast<double>(keys.size());
    state.counters["page"] = PageOfPar(document, document.Caret.paragraph) + 1;
  }
  SetCommandContext(std::move(previous));
}
BENCHMARK(BM_ToolbarRefreshAfterCaretMoveAtPage200)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
