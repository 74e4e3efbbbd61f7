/*
 * Carries the main window's normal rectangle and its state between the widget and the settings
 * object, which storing changes in memory and restoring reads back.
 */
#include "ui/windows/WindowPlacement.h"

#include <QWidget>

#include "core/settings/ConfigMan.h"

namespace qm {

namespace {

constexpr int kStateNormal = 0;
constexpr int kStateMinimized = 1;
constexpr int kStateMaximized = 2;

}  // namespace

bool RestoreMainWindowPlacement(QWidget& window) {
  const TMainWindowPlacement& placement = GetConfigMan().MainWindow();
  const TScreenRect& rect = placement.normal;
  // An empty or inverted rectangle is ignored and the window keeps its geometry.
  if (rect.right > rect.left && rect.bottom > rect.top)
    window.setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  // A stored minimised state also gives false.
  return placement.state == kStateMaximized;
}

void StoreMainWindowPlacement(const QWidget& window) {
  TMainWindowPlacement& placement = GetConfigMan().MainWindow();
  // A maximised or minimised window keeps the rectangle it returns to.
  const QRect normal =
      window.isMaximized() || window.isMinimized() ? window.normalGeometry() : window.geometry();
  // Right is left plus width, unlike QRect::right(): 100 and 800 give 900, and restoring subtracts
  // back to 800.
  if (normal.isValid())
    placement.normal = {normal.left(), normal.top(), normal.left() + normal.width(),
                        normal.top() + normal.height()};
  placement.state = window.isMaximized()   ? kStateMaximized
                    : window.isMinimized() ? kStateMinimized
                                           : kStateNormal;
}

}  // namespace qm
