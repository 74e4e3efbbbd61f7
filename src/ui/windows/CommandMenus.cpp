// Hooking the items of a menu tree to the command manager; the case menu.
#include "ui/windows/CommandMenus.h"

#include <QCursor>

#include "ui/commands/CommandEnabling.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/ViewCommands.h"
#include "ui/input/HotKeys.h"
#include "ui/windows/DocumentWindow.h"
#include "ui/windows/MenuBuilder.h"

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
  QMenu menu;
  BuildMenu(menu, "CASE");
  for (QAction* action : menu.actions()) {
    auto* item = dynamic_cast<TCommandAction*>(action);
    if (!item || item->Command() == 0) continue;
    const std::string caption =
        GetHotKeyManager().MenuCaption(item->Command(), item->text().toStdString());
    item->setText(QString::fromStdString(caption));
    item->setEnabled(IsCommandEnabled(item->Command()));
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
