// One step of a drag selection on page 200 of the long benchmark document:
// the mouse move event, its hit test, the selection extended and the
// window's paint. Held against one frame of a 60 Hz screen, 16 ms, at the
// median and the 99th percentile.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "core/FontManager.h"
#include "core/Unicode.h"
#include "document/Document.h"
#include "editing/CommandDispatcher.h"
#include "formats/Open.h"
#include "layout/AfterOperation.h"
#include "layout/CaretAndScroll.h"
#include "layout/LineBreaking.h"
#include "layout/Pagination.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "platform/gui/QtCanvas.h"
#include "ui/DocumentWindow.h"

namespace qm {
namespace {

constexpr std::int32_t kPage = 199;  // page 200, counted from 0
constexpr double kFrameMs = 16.0;

std::filesystem::path LongRtf() {
  const char* shared = std::getenv("QUILMERE_SHARED_DIR");
  const std::filesystem::path folder = shared ? shared : QUILMERE_SHARED_DEFAULT;
  return folder / "bench-docs" / "long.rtf";
}

void SendMouse(QWidget& window, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
  QMouseEvent event(type, at, window.mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(&window, &event);
}

double Percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

void BM_DragSelectionStepAtPage200(benchmark::State& state) {
  if (!std::filesystem::exists(LongRtf())) {
    state.SkipWithError("long.rtf not found: set QUILMERE_SHARED_DIR");
    return;
  }
  platform::EnsureGuiApplication();
  FontManager();
  InstallLineBreaker();
  InstallAfterOperationLayout();
  InstallEditingWorkers();
  std::unique_ptr<IWindowFactory> saved = SetWindowFactory(MakeDocFormFactory(nullptr));
  {
    TDoc document(true);
    TDocOpeningOptions options;
    options.fileName = Utf8ToUtf16(LongRtf().string());
    options.mode = kOpenComplete;
    if (!LoadFromFile(document, options)) {
      state.SkipWithError("long.rtf did not open");
      SetWindowFactory(std::move(saved));
      return;
    }
    TDocForm& window = *DocFormOf(document);
    window.resize(1000, 800);
    ShowDocumentWindow(document);
    window.setFocus();
    Paginate(document, 0, kPage);
    std::int32_t paragraph = 0;
    while (paragraph + 1 < document.ParCount() && PageOfPar(document, paragraph) < kPage) {
      ++paragraph;
    }
    if (PageOfPar(document, paragraph) != kPage) {
      state.SkipWithError("long.rtf has fewer than 200 pages");
      SetWindowFactory(std::move(saved));
      return;
    }
    TDocPos caret = MakePos(paragraph, 0);
    LayOutToPos(document, caret, false);
    SetCaret(document, caret, kCaretCollapseSelection);
    UpdateViewLayout(document);
    ScrollTo(document, {0, PageGeometry(document, kPage).top});
    window.repaint();
    const QPoint press(200, 120);
    SendMouse(window, QEvent::MouseButtonPress, press, Qt::LeftButton);
    // The drag goes down and up by turns, three and a half lines apart.
    const QPoint ends[] = {QPoint(420, 300), QPoint(300, 240)};
    SendMouse(window, QEvent::MouseMove, ends[1], Qt::LeftButton);

    std::vector<double> times;
    int turn = 0;
    for (auto _ : state) {
      const auto start = std::chrono::steady_clock::now();
      SendMouse(window, QEvent::MouseMove, ends[turn], Qt::LeftButton);
      window.repaint();
      const std::chrono::duration<double, std::milli> took =
          std::chrono::steady_clock::now() - start;
      times.push_back(took.count());
      turn = 1 - turn;
    }
    state.counters["median ms"] = Percentile(times, 0.5);
    state.counters["p99 ms"] = Percentile(times, 0.99);
    state.counters["goal ms"] = kFrameMs;
    state.counters["page"] = PageOfPar(document, document.Caret.paragraph) + 1;
    state.counters["visible"] = window.isVisible() ? 1 : 0;
    state.counters["selected pars"] =
        document.Selection.LastRange().end.paragraph - document.Selection.Range(0).start.paragraph;
    SendMouse(window, QEvent::MouseButtonRelease, ends[0], Qt::NoButton);
  }
  SetWindowFactory(std::move(saved));
}
BENCHMARK(BM_DragSelectionStepAtPage200)->Iterations(400)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
