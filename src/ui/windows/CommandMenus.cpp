// Hooking the items of a menu tree to the command manager.
#include "ui/windows/CommandMenus.h"

#include "ui/commands/CommandManager.h"
#include "ui/commands/ViewCommands.h"

namespace qm {

void HookMenuCommands(QMenu& menu, bool mainMenu) {
  const QList<QAction*> actions = menu.actions();
  for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
    QAction* action = *it;
    if (QMenu* submenu = action->menu()) HookMenuCommands(*submenu, mainMenu);
    auto* item = dynamic_cast<TCommandAction*>(action);
    if (!item || item->Command() == 0 || item->hasOwnHandler || item->hooked_) continue;
    item->hooked_ = true;
    const TCommandItem clicked{item->Command(), mainMenu, -1};
    QObject::connect(item, &QAction::triggered, item,
                     [clicked] { GetCommandManager().ItemClick(clicked); });
    if (IsCheckedCommand(item->Command())) {
      // The mark follows the option whenever the menu opens.
      item->setCheckable(true);
      const auto refresh = [item] { item->setChecked(GetCheckState(item->Command()) == 1); };
      refresh();
      QObject::connect(&menu, &QMenu::aboutToShow, item, refresh);
    }
  }
}

}  // namespace qm
