// The main window's idle steps over the clipboard and the desktop: the
// desktop's clipboard notice reaches the capture (the history records the
// content once the user rests), and a theme change switches between the
// Light and Dark modes only while the colour mode follows the desktop.
#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/ColorModes.h"
#include "core/settings/ConfigMan.h"
#include "editing/ClipboardManager.h"
#include "editing/EditingSession.h"
#include "support/FakeClipboard.h"
#include "support/TestServices.h"
#include "ui/windows/MainWindow.h"

namespace qm {
namespace {

class ClipboardIdleWindowTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  // Time stands still unless a test adds to now_, because the program clock reads that member. A
  // wait for the idle time is therefore one addition and needs no sleep.
  ClipboardIdleWindowTest() {
    SetStartingUp(false);
    StartFreshEditingSession();
    ClipboardManager().Options.historyLength = 10;
    SetProgramClock([this] { return now_; });
  }
  // The clock's lambda holds a pointer to this fixture, so it must be taken away before the
  // fixture is gone.
  ~ClipboardIdleWindowTest() override {
    SetProgramClock({});
    SetDarkThemeProbe(nullptr);
    StartFreshEditingSession();
    SetStartingUp(true);
  }

  testing::TFakeClipboardScope clipboard_;
  TTicks now_ = 1000;
};

TEST_F(ClipboardIdleWindowTest, TheDesktopsNoticeLeadsToACapture) {
  TMainWindow window({});
  clipboard_->SetData({{std::string(kClipUnicodeText), "copied elsewhere"}});
  // Two clipboards take part: the fake one holds the content the capture reads, and setting the
  // text on Qt's clipboard raises the change notice. Without this line no notice would reach the
  // window.
  QGuiApplication::clipboard()->setText(QStringLiteral("copied elsewhere"));
  QCoreApplication::processEvents();
  ASSERT_TRUE(window.ClipboardCaptureState().Pending());
  EXPECT_TRUE(window.PeriodicTimerActive()) << "the capture waiting for a rest keeps a timer";
  now_ += kClipboardCaptureIdleMs;
  window.RunIdlePass();
  EXPECT_EQ(ClipboardManager().History().size(), 1u);
  EXPECT_FALSE(window.ClipboardCaptureState().Waiting());
}

TEST_F(ClipboardIdleWindowTest, AThemeChangeSwitchesTheModeOnlyWhileFollowingTheDesktop) {
  const struct {
    const char* name;
    bool follow;
    bool dark;
    int modeBefore;
    int modeAfter;
  } cases[] = {
      {"following, the desktop turns dark", true, true, 0, 1},
      {"following, the desktop turns light", true, false, 1, 0},
      {"not following", false, true, 0, 0},
  };
  TColorModeSettings& modes = ColorModeSettings();
  // The settings are shared by the whole program, so a copy is kept here and written back after
  // the last row.
  const TColorModeSettings saved = modes;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMainWindow window({});
    modes.followSystem = c.follow;
    modes.activeIndex = c.modeBefore;
    SetDarkThemeProbe([dark = c.dark] { return std::optional<bool>(dark); });
    // In each row the probe already disagrees with the active mode, yet this first pass must not
    // switch it: the ThemeChange event has to come first.
    window.RunIdlePass();
    EXPECT_EQ(modes.activeIndex, c.modeBefore) << "no change was seen yet";
    QEvent change(QEvent::ThemeChange);
    QCoreApplication::sendEvent(&window, &change);
    window.RunIdlePass();
    EXPECT_EQ(modes.activeIndex, c.modeAfter);
  }
  modes = saved;
}

}  // namespace
}  // namespace qm
