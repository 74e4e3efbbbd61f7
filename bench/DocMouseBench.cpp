// One step of a drag selection on page 200 of the long benchmark document:
// the mouse move event, its hit test, the selection extended and the
// window's paint. Held against one frame of a 60 Hz screen, 16 ms, at the
// median and the 99th percentile.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>

#include <chrono>
#include <string>
#include <vector>

#include "LongDocWindow.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"

namespace qm {
namespace {

void SendMouse(QWidget& window, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
  QMouseEvent event(type, at, window.mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(&window, &event);
}

void BM_DragSelectionStepAtPage200(benchmark::State& state) {
  bench::TLongDocWindow opened;
  if (const std::string error = opened.OpenAtPage(bench::kWindowBenchPage); !error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  {
    TDoc& document = opened.Document();
    TDocForm& window = opened.Window();
    UpdateViewLayout(document);
    ScrollTo(document, {0, PageGeometry(document, bench::kWindowBenchPage).top});
    window.repaint();
    const QPoint press(200, 120);
    SendMouse(window, QEvent::MouseButtonPress, press, Qt::LeftButton);
    // The drag goes down and up by turns, three and a half lines apart.
    const QPoint ends[] = {QPoint(420, 300), QPoint(300, 240)};
    SendMouse(window, QEvent::MouseMove, ends[1], Qt::LeftButton);

    std::vector<double> times;
    int turn = 0;
    // Steps that moved the selection's end: each should.
    int moved = 0;
    for (auto _ : state) {
      const auto start = std::chrono::steady_clock::now();
      const TDocPos before = document.Selection.LastRange().end;
      SendMouse(window, QEvent::MouseMove, ends[turn], Qt::LeftButton);
      window.repaint();
      if (ComparePos(before, document.Selection.LastRange().end) != 0) ++moved;
      const std::chrono::duration<double, std::milli> took =
          std::chrono::steady_clock::now() - start;
      times.push_back(took.count());
      turn = 1 - turn;
    }
    state.counters["median ms"] = bench::Percentile(times, 0.5);
    state.counters["p99 ms"] = bench::Percentile(times, 0.99);
    state.counters["goal ms"] = bench::kFrameMs;
    state.counters["page"] = PageOfPar(document, document.Caret.paragraph) + 1;
    state.counters["moved"] = moved;
    state.counters["selected pars"] =
        document.Selection.LastRange().end.paragraph - document.Selection.Range(0).start.paragraph;
    SendMouse(window, QEvent::MouseButtonRelease, ends[0], Qt::NoButton);
  }
}
BENCHMARK(BM_DragSelectionStepAtPage200)->Iterations(400)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
