// Hooking the items of a menu tree to the command manager; the case menu.
#include "ui/windows/CommandMenus.h"

#include <QCursor>

#include <optional>

#include "ui/commands/CommandEnabling.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/ViewCommands.h"
#include "ui/input/HotKeys.h"
#include "ui/windows/DocumentWindow.h"
#include "ui/windows/MenuBuilder.h"

namespace qm {

namespace {

// Marks a menu whose opening is already connected to MenuPopup, so that hooking the same tree
// again adds no second connection.
constexpr const char* kPopupHookedProperty = "qmMenuPopupHooked";
constexpr const char* kAcceleratorsAssignedProperty = "qmAcceleratorsAssigned";
// Set on an item that begins a new column of its menu; whoever lays the
// menu out reads it.
constexpr const char* kStartsColumnProperty = "qmStartsColumn";

// Each item's text and flags are copied into a TMenuItemState, adjusted by RefreshMenuItemState
// and written back. A submenu is refreshed before the action that opens it is examined, so it is
// reached even when that action is no TCommandAction.
void RefreshMenuItems(QMenu& menu, TMenuKind kind) {
  for (QAction* action : menu.actions()) {
    if (QMenu* submenu = action->menu()) RefreshMenuItems(*submenu, kind);
    auto* item = dynamic_cast<TCommandAction*>(action);
    // Generated items (files, favourites folders) carry numbers of their own.
    if (!item || item->Command() <= 1) continue;
    TMenuItemState state;
    state.command = item->Command();
    state.caption = item->text().toStdString();
    state.visible = item->isVisible();
    state.checked = item->isChecked();
    RefreshMenuItemState(state, kind);
    item->setEnabled(state.enabled);
    // When neither branch applies, the item's own checkable setting stays as it was.
    if (state.checkable) {
      item->setCheckable(true);
      item->setChecked(state.checked);
    } else if (const std::optional<std::uint8_t> pressed = RuleCheckState(state.command)) {
      // A command whose bar button shows its state pressed (bold, the
      // alignments, the picture wrapping) shows it as a check mark here.
      item->setCheckable(true);
      item->setChecked(*pressed == kCheckOn);
    }
    QFont font = item->font();
    if (font.bold() != state.isDefault) {
      font.setBold(state.isDefault);
      item->setFont(font);
    }
    item->setProperty(kStartsColumnProperty, state.startsColumn);
    std::string caption = state.caption;
    // Window list entries keep the caption they have; other items get the hot-key text of their
    // command.
    if (!IsWindowListItem(state.command)) {
      caption = GetHotKeyManager().MenuCaption(state.command, caption);
    }
    const QString text = QString::fromStdString(caption);
    if (item->text() != text) item->setText(text);
    if (item->isVisible() != state.visible) item->setVisible(state.visible);
  }
}

}  // namespace

// Captions are gathered for all actions in order, so that index i means the same item when the
// letters are written back; skipping one would shift the rest. Each level is lettered by itself,
// so a menu and its submenu may use the same letter.
void AssignAccelerators(QMenu& menu) {
  const QList<QAction*> actions = menu.actions();
  std::vector<std::u16string> captions;
  for (QAction* action : actions) {
    if (QMenu* submenu = action->menu()) AssignAccelerators(*submenu);
    captions.push_back(action->text().toStdU16String());
  }
  AssignAcceleratorLetters(captions);
  for (qsizetype i = 0; i < actions.size(); ++i) {
    const QString text = QString::fromStdU16String(captions[static_cast<std::size_t>(i)]);
    if (actions[i]->text() != text) actions[i]->setText(text);
  }
}

void MenuPopup(QMenu& menu, TMenuKind kind) {
  // The refresh must come first, as the letters are worked out from the texts it leaves. The flag
  // sits on the menu that opened; its submenus carry flags of their own.
  RefreshMenuItems(menu, kind);
  if (kind == TMenuKind::kMain && menu.property(kAcceleratorsAssignedProperty).toBool()) return;
  AssignAccelerators(menu);
  if (kind == TMenuKind::kMain) menu.setProperty(kAcceleratorsAssignedProperty, true);
}

void HookMenuCommands(QMenu& menu, bool mainMenu) {
  if (!menu.property(kPopupHookedProperty).toBool()) {
    menu.setProperty(kPopupHookedProperty, true);
    const TMenuKind kind = mainMenu ? TMenuKind::kMain : TMenuKind::kContext;
    QObject::connect(&menu, &QMenu::aboutToShow, &menu, [&menu, kind] { MenuPopup(menu, kind); });
  }
  const QList<QAction*> actions = menu.actions();
  for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
    QAction* action = *it;
    if (QMenu* submenu = action->menu()) HookMenuCommands(*submenu, mainMenu);
    auto* item = dynamic_cast<TCommandAction*>(action);
    // The hooked_ flag keeps a second pass from connecting an item twice, which would run its
    // command twice for one click.
    if (!item || item->Command() == 0 || item->hasOwnHandler || item->hooked_) continue;
    item->hooked_ = true;
    const TCommandItem clicked{item->Command(), mainMenu, -1};
    QObject::connect(item, &QAction::triggered, item,
                     [clicked] { GetCommandManager().ItemClick(clicked); });
    if (IsCheckedCommand(item->Command())) {
      // The mark follows the option whenever the menu opens.
      item->setCheckable(true);
      // On opening this runs after MenuPopup, which was connected to the same signal earlier, so
      // the option's value decides the mark. Only a state of exactly 1 counts as checked.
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
  // The mouse position serves when the document has no form or its caret rectangle is not valid.
  QPoint at = QCursor::pos();
  if (TDocForm* form = DocFormOf(document)) {
    const QRect caret = form->CaretRect();
    if (caret.isValid()) at = form->mapToGlobal(caret.bottomLeft());
  }
  // The menu lives on the stack and its hooked lambda refers to it; that holds because exec
  // returns only once the menu has closed.
  menu.exec(at);
}

}  // namespace qm
