// System-wide keys: on an X server a grabbed key runs its handler whichever
// window has the focus, and a key another client holds is refused; on any
// other platform every grab is refused. The X half runs when the tests are
// started on an X server with QT_QPA_PLATFORM=xcb and xdotool at hand.
#include "platform/gui/GlobalKeys.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gui/KeyCodes.h"
#include "platform/gui/QtCanvas.h"
#include "platform/gui/WidgetApplication.h"

namespace qm::platform {
namespace {

TEST(GlobalKeysTest, AGrabbedKeyRunsItsHandlerAndAKeyHeldElsewhereIsRefused) {
  // Offscreen unless the run asks for a platform. The process's one
  // application, which the painting tests share.
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  EnsureWidgetApplication();
  std::vector<std::int32_t> pressed;
  SetGlobalKeyHandler([&](std::int32_t id) { pressed.push_back(id); });
  if (QGuiApplication::platformName() != "xcb" || std::system("command -v xdotool >/dev/null")) {
    EXPECT_FALSE(GrabGlobalKey(845, 'Y', kCtrlKey | kAltKey));
    SetGlobalKeyHandler({});
    return;
  }
  ASSERT_TRUE(GrabGlobalKey(845, 'Y', kCtrlKey | kAltKey));
  ASSERT_EQ(std::system("xdotool key ctrl+alt+y"), 0);
  QElapsedTimer waited;
  waited.start();
  while (pressed.empty() && waited.elapsed() < 5000) QGuiApplication::processEvents();
  EXPECT_EQ(pressed, std::vector<std::int32_t>{845});
  ReleaseGlobalKey(845);

  // Another client holds Ctrl+Alt+U.
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  const KeyCode u = XKeysymToKeycode(other, XK_u);
  XGrabKey(other, u, ControlMask | Mod1Mask, DefaultRootWindow(other), True, GrabModeAsync,
           GrabModeAsync);
  XSync(other, False);
  EXPECT_FALSE(GrabGlobalKey(846, 'U', kCtrlKey | kAltKey));
  XCloseDisplay(other);
  SetGlobalKeyHandler({});
}

}  // namespace
}  // namespace qm::platform
