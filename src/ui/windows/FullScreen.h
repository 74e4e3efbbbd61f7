// Full Screen: the main window takes the whole screen without its frame,
// and gets its place back afterwards; the document windows stay in the
// document area and get back the places they had before.
#pragma once

#include <QByteArray>
#include <QPointer>
#include <QRect>
#include <vector>

class QMainWindow;
class QMdiArea;
class QMdiSubWindow;

namespace qm {

// The places of the document windows while Full Screen is on.
class TSubWindowPlacements {
 public:
  void Record(const QMdiArea& area);
  // Gives every recorded window that still exists its place and state back.
  void Restore();
  bool Empty() const { return places_.empty(); }

 private:
  struct TPlace {
    QPointer<QMdiSubWindow> window;
    QRect geometry;
    Qt::WindowStates states;
  };
  std::vector<TPlace> places_;
};

class TFullScreen {
 public:
  // Entering: the windows' places are recorded, the main window loses its
  // frame and covers the screen. Leaving: the frame comes back and every
  // place is restored.
  void Switch(QMainWindow& window, QMdiArea& area, bool entering);

 private:
  TSubWindowPlacements placements_;
  QByteArray mainGeometry_;
  Qt::WindowStates mainStates_;
};

// Installs what the view commands ask of the main window (Full Screen, the
// Daderu Vavi's window) and the colour-mode hooks that repaint the windows.
void InstallWindowViewHooks();

}  // namespace qm
