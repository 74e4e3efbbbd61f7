/*
 * Asks Qt's native interface for the Xlib display, giving null when a step yields nothing.
 */
#include "platform/gui/X11Display.h"

#include <QGuiApplication>

namespace qm::platform {

_XDisplay* X11Display() {
  auto* application = qGuiApp;
  if (!application) return nullptr;
  auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->display() : nullptr;
}

}  // namespace qm::platform
