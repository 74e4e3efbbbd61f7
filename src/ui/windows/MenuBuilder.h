// Menus built from named definitions (a language pack's "Menus\NAME.txt"
// when it converts, else the built-in one), the copying of menu items, the
// context menu combined from several popup menus, and the search of an item
// by its command.
#pragma once

#include <QMenu>
#include <QPoint>
#include <QRect>
#include <QWidgetAction>

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "resources/MenuDefinitions.h"

namespace qm {

class TCommandAction;

// The item tree of a definition: the pack's text when it exists and converts,
// else the built-in one. The items of 3370 and 16119 get their captions from
// the UI texts and their sub-items from "PASTEOPTIONS" and "CELLALIGN" alone.
// A name with neither is our own mistake (EInternalError).
std::vector<TMenuDefItem> LoadMenuDefinition(std::string_view name);

// Appends the definition's items to a popup menu or a menu bar. A level
// holding a column break becomes one grid item (TMenuGridAction).
void BuildMenu(QWidget& menu, std::string_view name);
// The same from an item tree already loaded (and perhaps changed).
void BuildMenu(QWidget& menu, const std::vector<TMenuDefItem>& items);
// Puts the definition's top-level items, in order, in front of the item's
// sub-items (the item gets a submenu when it has none).
void BuildSubmenuFrom(QAction& item, std::string_view name);

// Hooks every item of a built tree to the command manager, the items of its
// grids too, whose states follow as the menu holding them opens.
void HookBuiltMenu(QMenu& menu, bool mainMenu);

// A new item in the destination with the source's caption, flags, command
// and click (an item with a handler of its own passes its clicks on to the
// source), then copies of the source's sub-items.
QAction* CopyMenuItem(QMenu& destination, QAction& source);
void CopyMenuItems(QMenu& destination, const QMenu& source);

// Shows one context menu made of the popup menus in order: a null entry adds
// a separator (trailing ones add nothing), a menu first runs its own opening
// refresh and then lends copies of its items. The menu appears at the point,
// kept clear of the exclusion rectangle, and runs modally; the combined menu
// stays until the next one replaces it.
void PopupCommandMenu(QPoint at, std::span<QMenu* const> menus, QRect exclusion = {});
// The combined menu PopupCommandMenu shows, built and refreshed, not shown;
// it frees the one before (one per process) and is owned by the main window.
QMenu* BuildCommandMenu(std::span<QMenu* const> menus);

// Where a menu of that size goes at the point so that it stays on the screen
// and clear of the exclusion: below or above the exclusion first, beside it
// when neither fits.
QPoint PlaceMenuClearOf(QPoint at, QSize size, QRect exclusion, QRect screen);

// The item of the command, searched depth first, sub-items before their item
// and the last item of a level first; null when there is none.
QAction* FindPopupItemByCommand(const QMenu& menu, std::int32_t command);

// A level of a menu shown as a grid: the items stand in columns, a column
// break starting the next. The items are ordinary command items kept in a
// menu of their own, which is never shown.
class TMenuGridAction : public QWidgetAction {
 public:
  explicit TMenuGridAction(QObject* parent);
  ~TMenuGridAction() override;

  void AddItem(QAction* item, bool newColumn);
  QMenu& Items() const { return *items_; }
  // The index of the first item of each column.
  const std::vector<int>& ColumnStarts() const { return columnStarts_; }
  void SetColumnStarts(std::vector<int> starts);

 protected:
  QWidget* createWidget(QWidget* parent) override;

 private:
  std::unique_ptr<QMenu> items_;
  std::vector<int> columnStarts_;
};

}  // namespace qm
