// Hooking the items of a menu tree to the command manager; the case menu.
#include "ui/windows/CommandMenus.h"

#include <QCursor>

#include "ui/commands/CommandEnabling.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/ViewCommands.h"
#include "ui/input/HotKeys.h"
#include "ui/windows/DocumentWindow.h"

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

// ---- The case menu ----

void ShowCaseMenu(TDoc& document) {
  static constexpr std::int32_t kCaseCommands[] = {3980, 4000, 4020, 4025, 4030, 4035, 3940, 3960};
  QMenu menu;
  for (const std::int32_t command : kCaseCommands) {
    const std::string caption =
        GetHotKeyManager().MenuCaption(command, GetCommandManager().GetCaption(command));
    auto* item = new TCommandAction(command, QString::fromStdString(caption), &menu);
    item->setEnabled(IsCommandEnabled(command));
    menu.addAction(item);
  }
  HookMenuCommands(menu, false);
  QPoint at = QCursor::pos();
  if (TDocForm* form = DocFormOf(document)) {
    const QRect caret = form->CaretRect();
    if (caret.isValid()) at = form->mapToGlobal(caret.bottomLeft());
  }
  menu.exec(at);
}

}  // namespace qm
