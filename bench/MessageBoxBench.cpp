// A message box from the call to its first paint: the program's own message
// dialog held against the toolkit's QMessageBox with the same text and
// buttons, measured in the same run on the off-screen platform. Target: the
// program's box no slower than twice the toolkit's, and under 50 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>

#include <functional>

#include "platform/gui/QtCanvas.h"
#include "platform/gui/WidgetApplication.h"
#include "ui/dialogs/MessageBoxes.h"

namespace qm {
namespace {

constexpr const char* kText = "The document was changed by another application. Save it anyway?";

// Ends the first dialog that paints, noting how long after the start it was.
class TFirstPaint final : public QObject {
 public:
  explicit TFirstPaint(QElapsedTimer& clock) : clock_(clock) { qApp->installEventFilter(this); }
  ~TFirstPaint() override { qApp->removeEventFilter(this); }
  std::int64_t Nanoseconds() const { return nanoseconds_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (nanoseconds_ < 0 && event->type() == QEvent::Paint && widget && widget->isWindow()) {
      nanoseconds_ = clock_.nsecsElapsed();
      QTimer::singleShot(0, widget, [widget] {
        if (auto* dialog = qobject_cast<QDialog*>(widget)) dialog->done(QDialog::Rejected);
      });
    }
    return false;
  }

 private:
  QElapsedTimer& clock_;
  std::int64_t nanoseconds_ = -1;
};

void MeasureToFirstPaint(benchmark::State& state, const std::function<void()>& show) {
  platform::EnsureWidgetApplication();
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
    state.SkipWithError("no widget application");
    return;
  }
  for (auto _ : state) {
    QElapsedTimer clock;
    TFirstPaint watch(clock);
    clock.start();
    show();
    state.SetIterationTime(static_cast<double>(watch.Nanoseconds()) / 1e9);
  }
}

void BM_MessageDialogToFirstPaint(benchmark::State& state) {
  MeasureToFirstPaint(
      state, [] { MsgBox(kText, TMsgKind::kConfirmation, kBtnYes | kBtnNo | kBtnCancel); });
  state.SetLabel("target: under 50 ms and at most twice the toolkit's box");
}
BENCHMARK(BM_MessageDialogToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ToolkitMessageBoxToFirstPaint(benchmark::State& state) {
  MeasureToFirstPaint(state, [] {
    QMessageBox::question(nullptr, "Confirm", kText,
                          QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  });
  state.SetLabel("peer: the toolkit's QMessageBox");
}
BENCHMARK(BM_ToolkitMessageBoxToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
