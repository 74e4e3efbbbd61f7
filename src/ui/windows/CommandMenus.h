// Menu items that carry command numbers, the preparation of a menu tree so
// that clicking an item runs its command through the command manager, and
// the case menu.
#pragma once

#include <QAction>
#include <QMenu>
#include <QString>

#include <cstdint>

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
// shows its state each time the menu opens. Items without a number are left
// alone.
void HookMenuCommands(QMenu& menu, bool mainMenu);

// The case conversions as a popup menu at the document's caret.
void ShowCaseMenu(TDoc& document);

}  // namespace qm
