// Pictures of the notification window with one and with three notifications
// (the suite runs again at scale 2); Esc closes it and leaves everything
// seen.
#include "ui/windows/NotificationWindow.h"

#include <QCursor>
#include <QTest>

#include <gtest/gtest.h>

#include "support/FreshProgramState.h"
#include "support/ScriptedUserInterface.h"
#include "ui/UiTestSupport.h"
#include "ui/controls/HyperBox.h"
#include "ui/windows/Notifications.h"
#include "ui/windows/ScreenUnits.h"

namespace qm {
namespace {

class NotificationWindowPicturesTest : private testing::TWithFreshProgramState,
                                       public ::testing::Test {
 protected:
  // The base that provides the fresh program state is constructed before this body runs, so the
  // replaced services land in the fresh notification centre.
  NotificationWindowPicturesTest() {
    Notifications().Services().refresh = [] {};
    Notifications().Services().announce = [] {};
    Notifications().Services().stopBlinking = [] {};
  }

  QSize Shot(const char* name) {
    // The pointer is moved away so that no link is drawn as if it were pointed at.
    QCursor::setPos(-1000, -1000);
    ShowNotifications(QRect(700, 560, 22, 20));
    TNotificationForm* form = OpenNotificationForm();
    // An ASSERT cannot be used in a function that returns a value, so the null form is caught by
    // hand and gives an empty size.
    EXPECT_NE(form, nullptr);
    if (form == nullptr) return {};
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form));
    uitest::SaveForLooking(form->grab(), QString(name) + uitest::ScaleSuffix());
    // The size is taken before Esc, because the form is gone afterwards.
    const QSize size = form->size();
    // Right-aligned above the indicator.
    EXPECT_EQ(form->geometry().right(), 700 + 22 - 1);
    // QRect's right and bottom are inclusive: the indicator starts at 560, so the window's last
    // row is 559.
    EXPECT_EQ(form->geometry().bottom(), 560 - 1);
    QTest::keyClick(form, Qt::Key_Escape);
    QTest::qWait(50);
    EXPECT_EQ(OpenNotificationForm(), nullptr);
    return size;
  }

  testing::TScriptedUserInterfaceScope ui;
};

TEST_F(NotificationWindowPicturesTest, OneAndThreeNotifications) {
  Notifications().AddNotification(kNotifyUpdateFailed);
  Notifications().ShowPendingNotifications();
  const QSize one = Shot("notifications-one");
  // Each part is scaled on its own, as rounding the sum once could differ by a pixel.
  EXPECT_EQ(one.width(), ScaleByUIFont(280) + 4 * ScaleByUIFont(4));
  EXPECT_FALSE(Notifications().AnyUnseen());

  Notifications().AddNotification(kNotifyNewVersion, "5.0.0.16");
  // An octal escape takes at most three digits, so \002500 is the code 2 followed by the text
  // "500".
  TNotification& news = Notifications().AddNotification(
      kNotifyNews, "Our news\r\r\001\002500:9\003Click here for details.\001");
  news.key = "n1";
  Notifications().ShowPendingNotifications();
  EXPECT_TRUE(Notifications().AnyUnseen());
  const QSize three = Shot("notifications-three");
  EXPECT_EQ(three.width(), one.width());
  // More notifications make the window taller, never wider.
  EXPECT_GT(three.height(), one.height());
  EXPECT_FALSE(Notifications().AnyUnseen());
  EXPECT_EQ(Notifications().DismissedNews(), std::vector<std::string>{"n1"});
}

}  // namespace
}  // namespace qm
