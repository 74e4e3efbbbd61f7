// The text cursor's width from the widgets style and the screen's resolution.
#include "platform/gui/CaretMetrics.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <QStyleHints>

namespace qm::platform {

TCaretPlatformMetrics CaretPlatformMetrics() {
  TCaretPlatformMetrics metrics;
  // The cast fails for a plain GUI application, which has no widgets style, and the width then
  // stays 0.
  if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance())) {
    metrics.width = application->style()->pixelMetric(QStyle::PM_TextCursorWidth);
  }
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // Adding a half before the cut rounds to the nearest whole number: 95.6 becomes 96.
    metrics.dpi = static_cast<std::int32_t>(screen->logicalDotsPerInchY() + 0.5);
  }
  if (const QStyleHints* hints = QGuiApplication::styleHints()) {
    metrics.flashTimeMs = hints->cursorFlashTime();
  }
  return metrics;
}

}  // namespace qm::platform
