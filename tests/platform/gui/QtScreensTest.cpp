// The screens from Qt: defaults without an application, the offscreen
// platform's one screen with one.
#include "platform/gui/QtScreens.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <cstdlib>

#include "platform/gui/QtCanvas.h"
#include "platform/gui/WidgetApplication.h"

namespace qm::platform {
namespace {

TEST(QtScreensTest, TheScreensOfTheApplication) {
  // The process has one application, made by the first test that needs it.
  if (!QGuiApplication::instance()) {
    const TScreenInfo none = QtScreenInfo();
    EXPECT_EQ(none.width, TScreenInfo{}.width);
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  EnsureWidgetApplication();
  const TScreenInfo info = QtScreenInfo();
  ASSERT_EQ(info.monitors.size(), 1u);
  EXPECT_EQ(info.monitors[0].right - info.monitors[0].left, info.width);
  EXPECT_GT(info.height, 0);
  EXPECT_EQ(ResolutionSuffix(info),
            "_" + std::to_string(info.width) + "x" + std::to_string(info.height));
}

}  // namespace
}  // namespace qm::platform
