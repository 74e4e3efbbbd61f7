// The screens read from Qt.
#include "platform/gui/QtScreens.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace qm::platform {

TScreenInfo QtScreenInfo() {
  TScreenInfo info;
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return info;
  const QScreen* primary = QGuiApplication::primaryScreen();
  if (primary == nullptr) return info;
  // Pixels as the device counts them, so that the keys follow the real mode.
  const qreal ratio = primary->devicePixelRatio();
  info.width = static_cast<int>(std::lround(primary->geometry().width() * ratio));
  info.height = static_cast<int>(std::lround(primary->geometry().height() * ratio));
  info.dotsPerInch = static_cast<int>(std::lround(primary->logicalDotsPerInch() * ratio));
  info.monitors.clear();
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect area = screen->geometry();
    info.monitors.push_back(
        {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()});
  }
  return info;
}

}  // namespace qm::platform
