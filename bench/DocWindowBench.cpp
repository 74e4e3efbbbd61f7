// The time from a key to its picture in the document window, on page 200 of
// the long benchmark document: the key event, the typing or deleting
// command with its layout, and the window's paint, typed letters and
// Backspace by turns. Held against one frame of a 60 Hz screen, 16 ms, at
// the median and the 99th percentile.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>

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

void SendKey(QWidget& window, Qt::Key key, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(&window, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(&window, &release);
}

double Percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

void BM_KeystrokeToPaintAtPage200(benchmark::State& state) {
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
    window.repaint();

    std::vector<double> times;
    bool letter = true;
    for (auto _ : state) {
      const auto start = std::chrono::steady_clock::now();
      if (letter) {
        SendKey(window, Qt::Key_A, QStringLiteral("a"));
      } else {
        SendKey(window, Qt::Key_Backspace, QStringLiteral("\b"));
      }
      window.repaint();
      const std::chrono::duration<double, std::milli> took =
          std::chrono::steady_clock::now() - start;
      times.push_back(took.count());
      letter = !letter;
    }
    state.counters["median ms"] = Percentile(times, 0.5);
    state.counters["p99 ms"] = Percentile(times, 0.99);
    state.counters["goal ms"] = kFrameMs;
    // Where the keys went: the caret's page (from 1) and the steps they made.
    state.counters["page"] = PageOfPar(document, document.Caret.paragraph) + 1;
    state.counters["steps"] = static_cast<double>(document.UndoList.size());
  }
  SetWindowFactory(std::move(saved));
}
BENCHMARK(BM_KeystrokeToPaintAtPage200)->Iterations(400)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
