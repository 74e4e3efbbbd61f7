#include "ui/windows/FullScreen.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>

#include "core/ColorModes.h"
#include "core/ProgramState.h"
#include "ui/commands/ViewCommands.h"
#include "ui/windows/MainWindow.h"

namespace qm {

void TSubWindowPlacements::Record(const QMdiArea& area) {
  places_.clear();
  for (QMdiSubWindow* window : area.subWindowList())
    places_.push_back({window, window->geometry(), window->windowState()});
}

void TSubWindowPlacements::Restore() {
  // A maximized window is restored last so that it ends up in front.
  for (const TPlace& place : places_) {
    if (!place.window) continue;
    place.window->setWindowState(place.states & ~Qt::WindowMaximized);
    if ((place.states & (Qt::WindowMaximized | Qt::WindowMinimized)) == 0)
      place.window->setGeometry(place.geometry);
  }
  for (const TPlace& place : places_) {
    if (place.window && (place.states & Qt::WindowMaximized)) place.window->showMaximized();
  }
  places_.clear();
}

void TFullScreen::Switch(QMainWindow& window, QMdiArea& area, bool entering) {
  window.setUpdatesEnabled(false);
  if (entering) {
    placements_.Record(area);
    mainGeometry_ = window.saveGeometry();
    mainStates_ = window.windowState();
    // The full-screen state has the desktop drop the frame as well.
    if (QMenuBar* menu = window.menuWidget() ? window.menuBar() : nullptr) menu->hide();
    window.showFullScreen();
  } else {
    if (window.menuWidget()) window.menuBar()->show();
    if (mainStates_ & Qt::WindowMaximized) {
      window.showMaximized();
    } else {
      window.showNormal();
      window.restoreGeometry(mainGeometry_);
    }
    placements_.Restore();
  }
  window.setUpdatesEnabled(true);
  window.activateWindow();
  window.update();
}

namespace {

TFullScreen& ProgramFullScreen() { return ProgramState().Part<TFullScreen>(); }

}  // namespace

void InstallWindowViewHooks() {
  TViewCommandHooks hooks = ViewCommandHooks();
  hooks.fullScreenChanged = [](bool entering) {
    TMainWindow* window = MainWindow();
    if (window) ProgramFullScreen().Switch(*window, *window->DocumentArea(), entering);
  };
  SetViewCommandHooks(std::move(hooks));
  TColorModeHooks colors;
  colors.setMainWindowColor = [](TColor color) {
    TMainWindow* window = MainWindow();
    if (!window) return;
    window->DocumentArea()->setBackground(QColor(static_cast<int>(RedOf(color)),
                                                 static_cast<int>(GreenOf(color)),
                                                 static_cast<int>(BlueOf(color))));
  };
  colors.refreshWindows = [] {
    for (QWidget* widget : QApplication::topLevelWidgets()) widget->update();
    if (TMainWindow* window = MainWindow()) {
      for (QMdiSubWindow* sub : window->DocumentArea()->subWindowList()) {
        if (sub->widget()) sub->widget()->update();
      }
    }
  };
  SetColorModeHooks(std::move(colors));
}

}  // namespace qm
