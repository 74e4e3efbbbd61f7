// The main menu bar from its definition.
#include "ui/windows/MainMenuBar.h"

#include <QEvent>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include "ui/windows/GeneratedMenus.h"
#include "ui/windows/MenuBuilder.h"

namespace qm {

namespace {

Q_LOGGING_CATEGORY(lcMainMenuBar, "quilmere.window", QtInfoMsg)

// With debug output on, the log tells where the bar's menus and, once one
// opens, its items are, so that a run driven from outside can point at them:
// the bar's items in the main window's coordinates, a menu's items centred
// on the screen, each with its check mark.
class TMenuPlacesLog : public QObject {
 public:
  explicit TMenuPlacesLog(QMenuBar& bar) : QObject(&bar), bar_(bar) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (watched == &bar_ && (type == QEvent::Resize || type == QEvent::Show)) {
      QTimer::singleShot(0, this, [this] { LogBar(); });
    } else if (auto* menu = qobject_cast<QMenu*>(watched); menu && type == QEvent::Show) {
      QTimer::singleShot(0, menu, [menu] { LogMenu(*menu); });
    }
    return false;
  }

 private:
  void LogBar() const {
    for (QAction* action : bar_.actions()) {
      const QRect place = bar_.actionGeometry(action).translated(bar_.pos());
      qCDebug(lcMainMenuBar).noquote()
          << QStringLiteral("menu bar item %1 at %2,%3").arg(QString(action->text()).remove(QLatin1Char('&'))).arg(place.center().x()).arg(place.center().y());
    }
  }

  static void LogMenu(const QMenu& menu) {
    QStringList items;
    for (QAction* action : menu.actions()) {
      if (action->isSeparator() || !action->isVisible()) continue;
      const QPoint centre = menu.mapToGlobal(menu.actionGeometry(action).center());
      items << QStringLiteral("%1 at %2,%3%4")
                   .arg(action->text())
                   .arg(centre.x())
                   .arg(centre.y())
                   .arg(action->isChecked() ? QStringLiteral(" checked") : QString());
    }
    qCDebug(lcMainMenuBar).noquote()
        << QStringLiteral("menu %1 shown: %2").arg(QString(menu.title()).remove(QLatin1Char('&')), items.join(QStringLiteral(" | ")));
  }

  QMenuBar& bar_;
};

}  // namespace

void InstallMainMenuBar(QMainWindow& window) {
  auto* bar = new QMenuBar(&window);
  bar->setObjectName("mainMenuBar");
  BuildMenu(*bar, "MAIN");
  TMenuPlacesLog* places = lcMainMenuBar().isDebugEnabled() ? new TMenuPlacesLog(*bar) : nullptr;
  if (places) bar->installEventFilter(places);
  for (QAction* action : bar->actions()) {
    QMenu* menu = action->menu();
    if (!menu) continue;
    HookBuiltMenu(*menu, true);
    // The lists are filled after the refresh, which leaves their items alone.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] { FillGeneratedMenuRuns(*menu); });
    if (!places) continue;
    menu->installEventFilter(places);
    for (QMenu* submenu : menu->findChildren<QMenu*>()) submenu->installEventFilter(places);
  }
  window.setMenuBar(bar);
}

}  // namespace qm
