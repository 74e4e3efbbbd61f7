// The main window's placement: what is stored comes back as the window's
// rectangle, and a maximised window stores the rectangle it returns to.
#include "ui/windows/WindowPlacement.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "core/settings/ConfigMan.h"

namespace qm {
namespace {

TEST(WindowPlacementTest, TheNormalRectangleAndTheMaximisedStateRoundTrip) {
  const TMainWindowPlacement saved = GetConfigMan().MainWindow();
  GetConfigMan().MainWindow() = {{50, 60, 650, 560}, 0};
  QWidget first;
  EXPECT_FALSE(RestoreMainWindowPlacement(first));
  EXPECT_EQ(first.geometry(), QRect(50, 60, 600, 500));

  first.setGeometry(70, 80, 400, 300);
  first.show();
  first.showMaximized();
  ASSERT_TRUE(QTest::qWaitFor([&] { return first.isMaximized(); }));
  StoreMainWindowPlacement(first);
  EXPECT_EQ(GetConfigMan().MainWindow().state, 2);

  QWidget second;
  EXPECT_TRUE(RestoreMainWindowPlacement(second));
  EXPECT_EQ(second.geometry(), QRect(70, 80, 400, 300));
  GetConfigMan().MainWindow() = saved;
}

}  // namespace
}  // namespace qm
