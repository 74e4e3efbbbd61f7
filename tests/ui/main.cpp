// The user-interface tests run inside one QApplication on the off-screen
// platform unless a display is named, with a pinned interface font and
// locale so that sizes and texts are the same on every machine.
#include <QApplication>
#include <QFont>

#include <gtest/gtest.h>

#include "platform/base/Locale.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Every test starts on fresh settings, which would be a first run.
  qputenv("QUILMERE_NO_FIRST_RUN_OFFER", "1");
  QApplication application(argc, argv);
  QApplication::setStyle("Fusion");
  QFont font("DejaVu Sans");
  font.setPixelSize(12);
  QApplication::setFont(font);
  qm::platform::SetUserDefaultLocale(1033);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
