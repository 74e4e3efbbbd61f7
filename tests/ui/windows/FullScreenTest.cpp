// Full Screen: the document windows get back the places they had before,
// a window closed meanwhile is skipped, and the main window its frame.
#include "ui/windows/FullScreen.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace qm {
namespace {

// Takes real MDI windows into full screen and back, disturbing them in between, to see what
// leaving puts back. One TFullScreen makes both Switch calls: the call with false is given no
// geometry, so the places it restores must have been kept since the call with true.
TEST(FullScreenTest, LeavingRestoresEveryWindowsPlaceAndSkipsClosedOnes) {
  QMainWindow main;
  auto* area = new QMdiArea(&main);
  main.setCentralWidget(area);
  main.setGeometry(50, 60, 700, 500);
  main.show();
  struct TWindowCase {
    QRect place;
    bool closedMeanwhile;
  };
  const TWindowCase cases[] = {{{10, 10, 200, 150}, false},
                               {{40, 80, 220, 140}, true},
                               {{90, 30, 180, 160}, false}};
  // A QPointer turns null when its window is destroyed, so the last loop can ask about a closed
  // window without touching freed memory.
  std::vector<QPointer<QMdiSubWindow>> windows;
  for (const TWindowCase& c : cases) {
    QMdiSubWindow* window = area->addSubWindow(new QLabel("text"));
    // Without this attribute close() would only hide the window, and the isNull() check below
    // would fail.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    // Set after show(), because the area picks a place of its own when it first shows a window.
    window->setGeometry(c.place);
    windows.emplace_back(window);
  }
  TFullScreen fullScreen;
  fullScreen.Switch(main, *area, true);
  EXPECT_TRUE(main.isFullScreen());
  for (std::size_t i = 0; i < windows.size(); ++i) {
    // No case has this rectangle, so a window found at its old place was put there by the second
    // Switch.
    windows[i]->setGeometry(0, 0, 300, 300);
    if (cases[i].closedMeanwhile) windows[i]->close();
  }
  // Closing only posts the deletion, and no event loop runs here to carry it out; the closed
  // window has to be gone before full screen is left.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  fullScreen.Switch(main, *area, false);
  EXPECT_FALSE(main.isFullScreen());
  EXPECT_EQ(main.geometry(), QRect(50, 60, 700, 500));
  for (std::size_t i = 0; i < windows.size(); ++i) {
    if (cases[i].closedMeanwhile) {
      EXPECT_TRUE(windows[i].isNull());
    } else {
      ASSERT_FALSE(windows[i].isNull());
      EXPECT_EQ(windows[i]->geometry(), cases[i].place) << i;
    }
  }
}

TEST(FullScreenTest, AMaximizedWindowIsMaximizedAgain) {
  QMainWindow main;
  auto* area = new QMdiArea(&main);
  main.setCentralWidget(area);
  main.show();
  QMdiSubWindow* window = area->addSubWindow(new QLabel("text"));
  window->showMaximized();
  TFullScreen fullScreen;
  fullScreen.Switch(main, *area, true);
  // Undoes the maximized state, so the final check can pass only if the second Switch maximizes
  // the window again.
  window->showNormal();
  fullScreen.Switch(main, *area, false);
  EXPECT_TRUE(window->isMaximized());
}

}  // namespace
}  // namespace qm
