/*
 * Gives EnsureGuiApplication a maker that creates a QApplication, the application object that
 * widgets need.
 */
#include "platform/gui/WidgetApplication.h"

#include <QApplication>

#include "platform/gui/GuiApplication.h"

namespace qm::platform {

void EnsureWidgetApplication() {
  EnsureGuiApplication([](int& argc, char** argv) -> QGuiApplication* { return new QApplication(argc, argv); });
}

}  // namespace qm::platform
