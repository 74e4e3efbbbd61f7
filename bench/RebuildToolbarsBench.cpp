// Rebuilding every toolbar after a change of the active toolbar set (what
// each change in the Customize Toolbars window and each colour of the
// interface palette costs): the glyphs prepared again, the band's bars
// refilled, the user-interface update and the window's repaint. Beside it,
// one plain repaint of the same main window, the floor the rebuild adds to:
//   quilmere_bench --benchmark_filter='RebuildToolbars|MainWindowRepaint'
#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

#include "core/settings/ConfigMan.h"
#include "platform/gui/WidgetApplication.h"
#include "support/ScriptedCommandContext.h"
#include "support/TestServices.h"
#include "ui/commands/ToolbarSets.h"
#include "ui/commands/ViewCommands.h"
#include "ui/input/HotKeys.h"
#include "ui/windows/MainWindow.h"

namespace qm {
namespace {

// A main window with the tool band shown, in a program state of its own.
class TBenchMainWindow : private testing::TWithTestServices {
 public:
  TBenchMainWindow() {
    InitHotKeyManager();
    GetConfigMan().Options().view.toolbars[0] = 1;
    window_ = std::make_unique<TMainWindow>(TMainWindowServices{});
    window_->resize(1280, 800);
    window_->show();
    window_->UpdateUINow();
    QApplication::processEvents();
  }
  TMainWindow& Window() { return *window_; }

 private:
  testing::TScriptedCommandContextScope context_;
  std::unique_ptr<TMainWindow> window_;
};

void BM_RebuildToolbarsAfterChange(benchmark::State& state) {
  platform::EnsureWidgetApplication();
  TBenchMainWindow bench;
  TToolbarSettings& settings = ActiveToolbarSettings();
  settings.changed = true;
  bool compact = false;
  for (auto _ : state) {
    compact = !compact;
    settings.compactButtonSpacing = compact;
    RebuildToolbars();
    bench.Window().repaint();
  }
}
BENCHMARK(BM_RebuildToolbarsAfterChange)->Unit(benchmark::kMillisecond);

void BM_MainWindowRepaint(benchmark::State& state) {
  platform::EnsureWidgetApplication();
  TBenchMainWindow bench;
  for (auto _ : state) bench.Window().repaint();
}
BENCHMARK(BM_MainWindowRepaint)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
