/*
 * Moves the main window into and out of full screen, and supplies the callbacks through which the
 * view commands and colour modes reach the program's windows. Entering stores the places of the
 * main window and of each document window; leaving reads them back, so a leave relies on an
 * earlier enter on the same TFullScreen. That object is kept in the program state and driven by
 * the fullScreenChanged hook. The hooks look up the main window and the bank when they are called,
 * not when they are installed.
 */
#include "ui/windows/FullScreen.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>

#include "core/ColorModes.h"
#include "core/Errors.h"
#include "core/ProgramState.h"
#include "ui/windows/ToolsCommands.h"
#include "document/Document.h"
#include "editing/ClipboardManager.h"
#include "editing/ClippyBank.h"
#include "layout/ViewGeometry.h"
#include "ui/windows/DocumentWindow.h"
#include "ui/commands/ViewCommands.h"
#include "ui/windows/MainWindow.h"

namespace qm {

// Starts from an empty list, so a second recording replaces the first instead of adding to it.
void TSubWindowPlacements::Record(const QMdiArea& area) {
  places_.clear();
  for (QMdiSubWindow* window : area.subWindowList())
    places_.push_back({window, window->geometry(), window->windowState()});
}

void TSubWindowPlacements::Restore() {
  // A maximized window is restored last so that it ends up in front.
  for (const TPlace& place : places_) {
    // The QPointer turns null when its window is destroyed during full screen; such a place is
    // skipped.
    if (!place.window) continue;
    // Only the maximized bit is held back for the second pass; a minimized window becomes
    // minimized again here.
    place.window->setWindowState(place.states & ~Qt::WindowMaximized);
    // The rectangle recorded for a maximized or minimized window is not its normal one, so it is
    // not applied.
    if ((place.states & (Qt::WindowMaximized | Qt::WindowMinimized)) == 0)
      place.window->setGeometry(place.geometry);
  }
  for (const TPlace& place : places_) {
    if (place.window && (place.states & Qt::WindowMaximized)) place.window->showMaximized();
  }
  // The record serves one restore; a second call finds nothing to do.
  places_.clear();
}

void TFullScreen::Switch(QMainWindow& window, QMdiArea& area, bool entering) {
  window.setUpdatesEnabled(false);
  if (entering) {
    // Recorded before the menu hides and the window grows, because both resize the document area
    // and could move the windows in it.
    placements_.Record(area);
    mainGeometry_ = window.saveGeometry();
    mainStates_ = window.windowState();
    // The full-screen state has the desktop drop the frame as well.
    if (QMenuBar* menu = window.menuWidget() ? window.menuBar() : nullptr) menu->hide();
    window.showFullScreen();
  } else {
    // QMainWindow::menuBar() creates a bar when there is none, hence the test of menuWidget()
    // first.
    if (window.menuWidget()) window.menuBar()->show();
    if (mainStates_ & Qt::WindowMaximized) {
      window.showMaximized();
    } else {
      // Full screen is left first, so that the saved geometry lands on a normal window.
      window.showNormal();
      window.restoreGeometry(mainGeometry_);
    }
    // Comes after the main window has its old state back, since the document windows are placed
    // inside its area.
    placements_.Restore();
  }
  window.setUpdatesEnabled(true);
  window.activateWindow();
  window.update();
}

namespace {

// Tells the tests of the real program when the bank's window comes and goes.
Q_LOGGING_CATEGORY(lcViewWindows, "quilmere.window", QtInfoMsg)

TFullScreen& ProgramFullScreen() { return ProgramState().Part<TFullScreen>(); }

}  // namespace

void InstallWindowViewHooks() {
  // Begins with a copy of the current hooks, so the ones not assigned below keep their values.
  TViewCommandHooks hooks = ViewCommandHooks();
  hooks.fullScreenChanged = [](bool entering) {
    TMainWindow* window = MainWindow();
    if (window) ProgramFullScreen().Switch(*window, *window->DocumentArea(), entering);
  };
  // The Daderu Vavi's document belongs to the clipboard manager, not to the
  // open documents: its window is shown and hidden, never closed with it.
  hooks.daderuVaviShown = [] {
    if (!ClipboardManager().HasClippyBank()) return false;
    const TDoc& bank = ClipboardManager().GetClippyBank().Document();
    TDocForm* form = bank.ViewState ? DocFormOf(bank) : nullptr;
    return form && form->Frame()->isVisible();
  };
  hooks.showDaderuVavi = [](bool show) {
    TDoc& bank = ClipboardManager().GetClippyBank().Document();
    if (show) {
      ViewOf(bank);
      ShowDocumentWindow(bank);
      // A bank that has no file yet still shows its name.
      TDocForm* form = DocFormOf(bank);
      if (form && form->SubWindow() && bank.FileName.empty())
        form->SubWindow()->setWindowTitle(QString::fromStdU16String(std::u16string(kClippyBankName)));
      qCDebug(lcViewWindows) << "Daderu Vavi window shown";
    } else if (TDocForm* form = bank.ViewState ? DocFormOf(bank) : nullptr) {
      // Read before the window is hidden, to be handed on to the window that follows it.
      const bool maximized = form->SubWindow() && form->SubWindow()->isMaximized();
      form->Frame()->hide();
      qCDebug(lcViewWindows) << "Daderu Vavi window hidden";
      // The window that comes to the front keeps the maximized state.
      TMainWindow* window = MainWindow();
      QMdiArea* area = window ? window->DocumentArea() : nullptr;
      QMdiSubWindow* next = nullptr;
      // There is no break on purpose: the list runs in order of activation, so the last visible
      // window found is the one used most recently. With A, B, C activated in that order and C
      // hidden, B is chosen. Without a main window the list is empty and next stays null.
      for (QMdiSubWindow* sub : area ? area->subWindowList(QMdiArea::ActivationHistoryOrder)
                                     : QList<QMdiSubWindow*>{})
        if (sub->isVisible()) next = sub;
      if (next) {
        area->setActiveSubWindow(next);
        if (maximized) next->showMaximized();
      }
    }
  };
  hooks.customizeColors = [] {
    constexpr int kColorsPage = 4;
    Check(ToolWindows().options.Call(kColorsPage), "The Options dialog is not installed");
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
      // Document views sit inside sub-windows and are not top-level widgets, so the loop above
      // does not name them; each gets its own update.
      for (QMdiSubWindow* sub : window->DocumentArea()->subWindowList()) {
        if (sub->widget()) sub->widget()->update();
      }
    }
  };
  SetColorModeHooks(std::move(colors));
}

}  // namespace qm
