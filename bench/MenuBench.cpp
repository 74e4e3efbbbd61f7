// Opening the Format menu of the menu bar with all of the long benchmark
// document selected: the refresh every opening runs (each item's enabled
// state, check mark, caption and hot-key text through the menu rules) on
// the menu built once from the main menu's definition, whose building is
// reported beside it. Held against one frame of a 60 Hz screen, 16 ms, as
// the keystroke-to-paint figure at page 200 is; run both together:
//   quilmere_bench --benchmark_filter='OpenFormatMenu|KeystrokeToPaint'
#include <benchmark/benchmark.h>

#include <QMenu>
#include <QMenuBar>

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "LongDocWindow.h"
#include "LongRtf.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "formats/Open.h"
#include "platform/gui/QtCanvas.h"
#include "platform/gui/WidgetApplication.h"
#include "support/ScriptedCommandContext.h"
#include "ui/commands/CommandManager.h"
#include "ui/windows/CommandMenus.h"
#include "ui/windows/MenuBuilder.h"

namespace qm {
namespace {

std::unique_ptr<TDoc> OpenLongDocumentAllSelected() {
  auto opened = std::make_unique<TDoc>(false);
  TDocOpeningOptions options;
  options.fileName = Utf8ToUtf16(bench::LongRtfPath().string());
  options.mode = kOpenComplete;
  if (!std::filesystem::exists(bench::LongRtfPath()) || !LoadFromFile(*opened, options)) {
    return nullptr;
  }
  const std::int32_t last = opened->StoryEnd(kStoryMain);
  opened->Selection.SetRange(0, 0, last, opened->Par(last).length);
  return opened;
}

QMenu* FormatMenuOf(const QMenuBar& bar) {
  for (QAction* action : bar.actions()) {
    if (action->menu() && QString(action->text()).remove(QLatin1Char('&')) == "Format") {
      return action->menu();
    }
  }
  return nullptr;
}

void BM_OpenFormatMenuAllSelected(benchmark::State& state) {
  platform::EnsureWidgetApplication();
  std::unique_ptr<TDoc> document = OpenLongDocumentAllSelected();
  if (!document) {
    state.SkipWithError("long.rtf not found: set QUILMERE_SHARED_DIR");
    return;
  }
  auto context = std::make_unique<testing::TScriptedCommandContext>();
  context->active = document.get();
  context->documents = {document.get()};
  std::unique_ptr<ICommandContext> previous = SetCommandContext(std::move(context));
  InitCommandManager();
  {
    const auto buildStart = std::chrono::steady_clock::now();
    QMenuBar bar;
    BuildMenu(bar, "MAIN");
    QMenu* format = FormatMenuOf(bar);
    if (format) HookBuiltMenu(*format, true);
    const std::chrono::duration<double, std::milli> built =
        std::chrono::steady_clock::now() - buildStart;
    if (!format) {
      state.SkipWithError("the main menu has no Format menu");
    } else {
      std::vector<double> times;
      for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        MenuPopup(*format, TMenuKind::kMain);
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        times.push_back(took.count());
      }
      int checked = 0;
      for (const QAction* action : format->actions()) checked += action->isChecked();
      state.counters["median ms"] = bench::Percentile(times, 0.5);
      state.counters["p99 ms"] = bench::Percentile(times, 0.99);
      state.counters["goal ms"] = bench::kFrameMs;
      state.counters["main menu build ms"] = built.count();
      state.counters["items"] = static_cast<double>(format->actions().size());
      state.counters["checked"] = checked;
      state.counters["paragraphs"] = document->ParCount();
    }
  }
  SetCommandContext(std::move(previous));
}
BENCHMARK(BM_OpenFormatMenuAllSelected)->Iterations(100)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
