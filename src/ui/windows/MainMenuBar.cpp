// The main menu bar from its definition.
#include "ui/windows/MainMenuBar.h"

#include <QMainWindow>
#include <QMenuBar>

#include "ui/windows/MenuBuilder.h"

namespace qm {

void InstallMainMenuBar(QMainWindow& window) {
  auto* bar = new QMenuBar(&window);
  bar->setObjectName("mainMenuBar");
  BuildMenu(*bar, "MAIN");
  for (QAction* action : bar->actions()) {
    if (QMenu* menu = action->menu()) HookBuiltMenu(*menu, true);
  }
  window.setMenuBar(bar);
}

}  // namespace qm
