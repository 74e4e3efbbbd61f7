// Menu items that carry command numbers, the preparation of a menu tree so
// that clicking an item runs its command through the command manager, and
// the case menu.
#pragma once

#include <QAction>
#include <QMenu>
#include <QString>

#include <cstdint>

#include "ui/commands/MenuRules.h"

namespace qm {

class TDoc;

class TCommandAction : public QAction {
 public:
  TCommandAction(std::int32_t command, const QString& text, QObject* parent)
      : QAction(text, parent), command_(command) {}

  std::int32_t Command() const { return command_; }
  // Set by whoever connects a click handler of its own to the item, which
  // then keeps it.
  bool hasOwnHandler = false;

 private:
  friend void HookMenuCommands(QMenu& menu, bool mainMenu);
  std::int32_t command_;
  bool hooked_ = false;
};

// For every item of the tree, submenus before their item and the last item
// first: an item with a command number and no click handler of its own runs
// its command through TCommandManager::ItemClick, marked as clicked in the
// main menu bar or in a popup menu; an item of a command with a check mark
// shows its state each time the menu opens; every menu of the tree runs
// MenuPopup when it opens. Items without a number are left alone.
void HookMenuCommands(QMenu& menu, bool mainMenu);

// Refreshes a menu as it opens: for every item with a command number, its
// submenus first, the enabled state, check mark, visibility, default item
// (bold) and live caption with the hot-key text; then the accelerator
// letters of every level. The main menu's levels get their letters on their
// first opening only, other menus each time they open.
void MenuPopup(QMenu& menu, TMenuKind kind);
// Gives each level of the menu tree distinct accelerator letters.
void AssignAccelerators(QMenu& menu);

// The case conversions as a popup menu at the document's caret.
void ShowCaseMenu(TDoc& document);

}  // namespace qm
