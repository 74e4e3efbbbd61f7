// The long benchmark document open in a document window of 1000 × 800
// pixels, laid out to a page with the caret at that page's first
// paragraph, for the benchmarks of the window's input; the page they open
// at, the frame time they are held against, and the percentile of a run's
// times that they report.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "LongRtf.h"
#include "core/FontManager.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "editing/CommandDispatcher.h"
#include "formats/Open.h"
#include "layout/CaretAndScroll.h"
#include "layout/Pagination.h"
#include "platform/gui/QtCanvas.h"
#include "platform/gui/WidgetApplication.h"
#include "ui/windows/DocumentWindow.h"

namespace qm::bench {

inline constexpr std::int32_t kWindowBenchPage = 199;  // page 200, counted from 0
inline constexpr double kFrameMs = 16.0;

inline double Percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

// A key pressed and released in the window, as typing sends it.
inline void SendKey(QWidget& window, Qt::Key key, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(&window, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(&window, &release);
}

class TLongDocWindow {
 public:
  TLongDocWindow() : savedFactory_(SetWindowFactory(MakeDocFormFactory(nullptr))) {}
  ~TLongDocWindow() {
    document_.reset();
    SetWindowFactory(std::move(savedFactory_));
  }
  TLongDocWindow(const TLongDocWindow&) = delete;
  TLongDocWindow& operator=(const TLongDocWindow&) = delete;

  // Opens the document, shows it and puts the caret at the page (from 0);
  // the reason when it cannot, else empty.
  std::string OpenAtPage(std::int32_t page) {
    if (!std::filesystem::exists(LongRtfPath())) {
      return "long.rtf not found: set QUILMERE_SHARED_DIR";
    }
    platform::EnsureWidgetApplication();
    FontManager();
    InstallEditingWorkers();
    document_ = std::make_unique<TDoc>(true);
    TDoc& document = *document_;
    TDocOpeningOptions options;
    options.fileName = Utf8ToUtf16(LongRtfPath().string());
    options.mode = kOpenComplete;
    if (!LoadFromFile(document, options)) return "long.rtf did not open";
    TDocForm& window = *DocFormOf(document);
    window.resize(1000, 800);
    ShowDocumentWindow(document);
    window.setFocus();
    // A window paints only once the platform has exposed it; before that the
    // timed repaints would paint nothing.
    QApplication::processEvents();
    Paginate(document, 0, page);
    std::int32_t paragraph = 0;
    while (paragraph + 1 < document.ParCount() && PageOfPar(document, paragraph) < page) {
      ++paragraph;
    }
    if (PageOfPar(document, paragraph) != page) return "long.rtf has too few pages";
    TDocPos caret = MakePos(paragraph, 0);
    LayOutToPos(document, caret, false);
    SetCaret(document, caret, kCaretCollapseSelection);
    return {};
  }

  // OpenAtPage at the benchmarks' page; false, the benchmark skipped with
  // the reason, when it cannot.
  template <typename TBenchState>
  bool OpenAtBenchPage(TBenchState& state) {
    const std::string error = OpenAtPage(kWindowBenchPage);
    if (!error.empty()) state.SkipWithError(error.c_str());
    return error.empty();
  }

  // A typed letter or a Backspace and the window's repaint; the time they
  // took in milliseconds.
  double KeystrokeToPaint(bool letter) {
    TDocForm& window = Window();
    const auto start = std::chrono::steady_clock::now();
    if (letter) {
      SendKey(window, Qt::Key_A, QStringLiteral("a"));
    } else {
      SendKey(window, Qt::Key_Backspace, QStringLiteral("\b"));
    }
    window.repaint();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    return took.count();
  }

  TDoc& Document() { return *document_; }
  TDocForm& Window() { return *DocFormOf(*document_); }

 private:
  std::unique_ptr<IWindowFactory> savedFactory_;
  std::unique_ptr<TDoc> document_;
};

}  // namespace qm::bench
