// Menus from definitions, copies of menu items and the combined context menu.
#include "ui/windows/MenuBuilder.h"

#include <QApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QToolButton>

#include <algorithm>
#include <string>

#include "core/Errors.h"
#include "core/TextLocalization.h"
#include "platform/base/FileIO.h"
#include "platform/base/Limits.h"
#include "resources/UiTexts.h"
#include "ui/windows/CommandMenus.h"
#include "ui/windows/MainWindow.h"

namespace qm {

namespace {

// The definition without the imports: the pack's text when it converts.
std::optional<std::string> MenuDefinitionBytes(std::string_view name) {
  if (const auto file = GetLangPackFile("Menus\\" + std::string(name) + ".txt")) {
    std::string text;
    // A result that tests false means the text was read. A file that can't be read or converted
    // falls through to the built-in definition, so a bad language pack file doesn't cost the menu.
    if (!platform::ReadWholeFile(file->string(), limits::kMaxLangPackTextBytes, text)) {
      if (std::optional<std::string> binary = ConvertMenuText(text)) return binary;
    }
  }
  if (const auto builtIn = BuiltInMenuDefinition(name)) return std::string(*builtIn);
  return std::nullopt;
}

// The definitions being loaded now, outermost first: an import of one of them
// from inside itself would never end, so it stays without sub-items.
std::vector<std::string>& MenuImportsInProgress() {
  // One list for the whole program, used as a stack, so a nested load sees the loads around it. It
  // has no lock, so definitions must be loaded from one thread at a time.
  static std::vector<std::string> names;
  return names;
}

// Goes through the tree depth first, because an import may sit at any level. The two import
// commands get their caption from the UI texts, whatever the definition said.
void ImportMenuDefinitions(std::vector<TMenuDefItem>& items) {
  for (TMenuDefItem& item : items) {
    const char* imported = nullptr;
    if (item.command == 3370) {
      item.caption = UiText(kTxtMenuPasteOptions);
      imported = "PASTEOPTIONS";
    } else if (item.command == 16119) {
      item.caption = UiText(kTxtMenuCellAlignment);
      imported = "CELLALIGN";
    }
    if (!imported) {
      ImportMenuDefinitions(item.items);
      continue;
    }
    // Only the imported definition makes up these submenus.
    item.items.clear();
    const std::vector<std::string>& loading = MenuImportsInProgress();
    if (std::find(loading.begin(), loading.end(), imported) == loading.end()) {
      // The nested call resolves the imports of what it loads and takes its own name off the list
      // again, so these items need no further walk here.
      item.items = LoadMenuDefinition(imported);
    }
  }
}

// Declared ahead because it and AddMenuItems call each other, one level of submenu per round.
QAction* MakeMenuItem(QWidget& owner, const TMenuDefItem& definition);

// The items of one level; a level with a column break is one grid item.
void AddMenuItems(QWidget& container, const std::vector<TMenuDefItem>& items) {
  const bool grid = std::any_of(items.begin(), items.end(), [](const TMenuDefItem& item) {
    return IsMenuColumnBreak(item.command);
  });
  if (!grid) {
    for (const TMenuDefItem& item : items) container.addAction(MakeMenuItem(container, item));
    return;
  }
  auto* gridAction = new TMenuGridAction(&container);
  for (const TMenuDefItem& item : items) {
    // The grid's inner menu is the owner of these items, not the container. The item that carries
    // the break is itself the first of the new column.
    gridAction->AddItem(MakeMenuItem(gridAction->Items(), item), IsMenuColumnBreak(item.command));
  }
  container.addAction(gridAction);
}

QAction* MakeMenuItem(QWidget& owner, const TMenuDefItem& definition) {
  const QString caption = QString::fromStdString(definition.caption);
  // This caption makes a separator whatever the command or sub-items. It can still start a column,
  // since AddMenuItems tests the definition and not the action.
  if (definition.caption == "-") {
    auto* separator = new QAction(&owner);
    separator->setSeparator(true);
    return separator;
  }
  auto* item = new TCommandAction(static_cast<std::int32_t>(definition.command), caption, &owner);
  if (!definition.items.empty()) {
    // The menu needs a parent of its own, as QAction::setMenu does not take ownership.
    auto* submenu = new QMenu(caption, &owner);
    AddMenuItems(*submenu, definition.items);
    item->setMenu(submenu);
  }
  return item;
}

// Text, submenu and shortcut are not copied here; CopyMenuItem handles the first two.
void CopyMenuItemProperties(const QAction& source, QAction& copy) {
  copy.setSeparator(source.isSeparator());
  copy.setIcon(source.icon());
  copy.setIconText(source.iconText());
  copy.setToolTip(source.toolTip());
  copy.setStatusTip(source.statusTip());
  copy.setWhatsThis(source.whatsThis());
  copy.setFont(source.font());
  // Set before the checked state, since a check mark only applies to a checkable action.
  copy.setCheckable(source.isCheckable());
  copy.setChecked(source.isChecked());
  copy.setEnabled(source.isEnabled());
  copy.setVisible(source.isVisible());
  copy.setData(source.data());
  copy.setIconVisibleInMenu(source.isIconVisibleInMenu());
  copy.setObjectName(source.objectName());
  for (const QByteArray& name : source.dynamicPropertyNames()) {
    copy.setProperty(name.constData(), source.property(name.constData()));
  }
}

// Searches from the last item to the first and looks inside a submenu or grid before testing the
// item itself. With duplicate commands the later one wins, and an inner item wins over the one
// that opens it. Null when nothing matches.
QAction* FindInMenuItems(const QList<QAction*>& actions, std::int32_t command) {
  for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
    QAction* action = *it;
    if (const QMenu* submenu = action->menu()) {
      if (QAction* found = FindPopupItemByCommand(*submenu, command)) return found;
    }
    if (const auto* grid = dynamic_cast<const TMenuGridAction*>(action)) {
      if (QAction* found = FindPopupItemByCommand(grid->Items(), command)) return found;
    }
    const auto* item = dynamic_cast<const TCommandAction*>(action);
    if (item && item->Command() == command) return action;
  }
  return nullptr;
}

}  // namespace

std::vector<TMenuDefItem> LoadMenuDefinition(std::string_view name) {
  const std::optional<std::string> binary = MenuDefinitionBytes(name);
  if (!binary) throw EInternalError("no menu definition " + std::string(name));
  std::vector<TMenuDefItem> items = ReadMenuDefinition(*binary);
  std::vector<std::string>& loading = MenuImportsInProgress();
  loading.emplace_back(name);
  // The name must leave the list even when an import throws; otherwise later loads would take it
  // for one in progress and leave its submenu empty.
  try {
    ImportMenuDefinitions(items);
  } catch (...) {
    loading.pop_back();
    throw;
  }
  loading.pop_back();
  return items;
}

// Appends to what the menu already holds. The definition is loaded before the first item is added,
// so a failed load leaves the menu unchanged.
void BuildMenu(QWidget& menu, std::string_view name) {
  AddMenuItems(menu, LoadMenuDefinition(name));
}

void BuildMenu(QWidget& menu, const std::vector<TMenuDefItem>& items) { AddMenuItems(menu, items); }

void BuildSubmenuFrom(QAction& item, std::string_view name) {
  // A scratch menu that dies with this function and takes its children along, so each action and
  // inner menu has to get a new parent below.
  QMenu built;
  BuildMenu(built, name);
  QMenu* submenu = item.menu();
  if (!submenu) {
    submenu = new QMenu(item.text(), qobject_cast<QWidget*>(item.parent()));
    item.setMenu(submenu);
  }
  const QList<QAction*> existing = submenu->actions();
  // Inserting each new item before the old first one keeps their order and puts them on top: X and
  // Y into A, B gives X, Y, A, B. With null, insertAction appends.
  QAction* before = existing.isEmpty() ? nullptr : existing.front();
  for (QAction* action : built.actions()) {
    built.removeAction(action);
    action->setParent(submenu);
    // The flags are passed because setParent without them drops the window type, and the inner
    // menu would no longer be a popup.
    if (QMenu* inner = action->menu()) inner->setParent(submenu, inner->windowFlags());
    submenu->insertAction(before, action);
  }
}

void HookBuiltMenu(QMenu& menu, bool mainMenu) {
  HookMenuCommands(menu, mainMenu);
  for (QAction* action : menu.actions()) {
    if (QMenu* submenu = action->menu()) HookBuiltMenu(*submenu, mainMenu);
    auto* grid = dynamic_cast<TMenuGridAction*>(action);
    // The mark keeps a repeated call from connecting the same grid twice.
    if (!grid || grid->property("hooked").toBool()) continue;
    grid->setProperty("hooked", true);
    // The grid's items belong to its inner menu, so hooking the outer menu does not reach them.
    HookMenuCommands(grid->Items(), mainMenu);
    // The grid's items are refreshed as the menu that shows them opens.
    QObject::connect(&menu, &QMenu::aboutToShow, grid, [grid] { Q_EMIT grid->Items().aboutToShow(); });
  }
}

// Appends a copy of one item to the destination, which owns it. Submenus and grids are copied in
// depth, through CopyMenuItems and back here.
QAction* CopyMenuItem(QMenu& destination, QAction& source) {
  if (auto* grid = dynamic_cast<TMenuGridAction*>(&source)) {
    auto* copy = new TMenuGridAction(&destination);
    CopyMenuItems(copy->Items(), grid->Items());
    // The items went straight into the inner menu and not through AddItem, so no starts were
    // recorded; without this line createWidget would put everything in one column.
    copy->SetColumnStarts(grid->ColumnStarts());
    CopyMenuItemProperties(source, *copy);
    destination.addAction(copy);
    return copy;
  }
  auto* command = dynamic_cast<TCommandAction*>(&source);
  QAction* copy = command ? new TCommandAction(command->Command(), source.text(), &destination)
                          : new QAction(source.text(), &destination);
  CopyMenuItemProperties(source, *copy);
  // A command item is hooked like any other; every other click goes to the
  // handler of the source.
  const bool passesOn = !command || command->hasOwnHandler;
  // Separators and items that open a submenu have no click to pass on. The source is the context
  // of the connection, so the link ends when the source is destroyed.
  if (passesOn && !source.isSeparator() && !source.menu()) {
    // Carrying the mark over lets a copy made from this copy pass its clicks on too.
    if (command) static_cast<TCommandAction*>(copy)->hasOwnHandler = true;
    // The copy's own state decides whether it can be clicked; the source's
    // may be stale, as the combined menu alone is refreshed.
    QObject::connect(copy, &QAction::triggered, &source,
                     [&source](bool checked) { Q_EMIT source.triggered(checked); });
  }
  if (const QMenu* submenu = source.menu()) {
    auto* copiedMenu = new QMenu(submenu->title(), &destination);
    CopyMenuItems(*copiedMenu, *submenu);
    copy->setMenu(copiedMenu);
  }
  destination.addAction(copy);
  return copy;
}

void CopyMenuItems(QMenu& destination, const QMenu& source) {
  for (QAction* action : source.actions()) CopyMenuItem(destination, *action);
}

// Joins the menus into one, with a null entry standing for a separator. The result belongs to the
// main window and is good until the next call, which schedules it for deletion.
QMenu* BuildCommandMenu(std::span<QMenu* const> menus) {
  // A QPointer turns null when the main window destroys the menu first, so a later call does not
  // touch a dead one.
  static QPointer<QMenu> combined;
  // Freed later, not now: a command run from the previous menu may be the
  // one asking for this one while that menu is still on the stack.
  if (combined) combined->deleteLater();
  combined = new QMenu(MainWindow());
  // Null entries at the end are dropped, so no separator trails: A, null, B, null, null shrinks
  // from 5 to 3 and gives A, separator, B.
  std::size_t count = menus.size();
  while (count > 0 && menus[count - 1] == nullptr) --count;
  for (std::size_t i = 0; i < count; ++i) {
    QMenu* menu = menus[i];
    if (!menu) {
      combined->addSeparator();
      continue;
    }
    // Whatever updates the menu on opening has to run before the copy, which takes captions and
    // states as they are at that moment.
    Q_EMIT menu->aboutToShow();
    CopyMenuItems(*combined, *menu);
  }
  // Hooked last, because the walk only reaches items already in the menu.
  HookBuiltMenu(*combined, false);
  return combined;
}

QPoint PlaceMenuClearOf(QPoint at, QSize size, QRect exclusion, QRect screen) {
  const int width = size.width();
  const int height = size.height();
  // QRect::right() is the last column inside, hence the + 1: on a screen from 0 to 1919, a menu
  // 200 wide fits up to x = 1720.
  const auto fitsAcross = [&](int x) { return x >= screen.left() && x + width <= screen.right() + 1; };
  const auto fitsDown = [&](int y) { return y >= screen.top() && y + height <= screen.bottom() + 1; };
  // On the screen first: a menu that would run off an edge opens the other
  // way from the point, and is pushed back onto the screen when that fails too.
  int x = at.x();
  int y = at.y();
  // On that screen a point at 1800 fails, as 2000 is past the edge, so the menu opens leftwards at
  // 1600.
  if (!fitsAcross(x)) x = fitsAcross(at.x() - width) ? at.x() - width : screen.right() + 1 - width;
  if (!fitsDown(y)) y = fitsDown(at.y() - height) ? at.y() - height : screen.bottom() + 1 - height;
  // Matters for a menu larger than the screen: 1200 high on 1080 would start at -120, so it is
  // moved to the top edge and its first items stay visible.
  x = std::max(x, screen.left());
  y = std::max(y, screen.top());
  if (exclusion.isEmpty() || !QRect(x, y, width, height).intersects(exclusion)) return {x, y};
  // Tries below, above, right, then left. Each try moves along one axis and leaves the other
  // coordinate as placed above.
  if (fitsDown(exclusion.bottom() + 1)) return {x, exclusion.bottom() + 1};
  if (fitsDown(exclusion.top() - height)) return {x, exclusion.top() - height};
  if (fitsAcross(exclusion.right() + 1)) return {exclusion.right() + 1, y};
  if (fitsAcross(exclusion.left() - width)) return {exclusion.left() - width, y};
  // With no room on any side, covering the exclusion is accepted rather than leaving the screen.
  return {x, y};
}

void PopupCommandMenu(QPoint at, std::span<QMenu* const> menus, QRect exclusion) {
  QMenu* menu = BuildCommandMenu(menus);
  const QScreen* screen = QGuiApplication::screenAt(at);
  // The point may lie on no screen. If there is no primary screen either, the area becomes the
  // menu's own rectangle at the point, which leaves it there unless the exclusion moves it.
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect(at, menu->sizeHint());
  menu->exec(PlaceMenuClearOf(at, menu->sizeHint(), exclusion, area));
}

QAction* FindPopupItemByCommand(const QMenu& menu, std::int32_t command) {
  return FindInMenuItems(menu.actions(), command);
}

// ---- The grid of a level ----

TMenuGridAction::TMenuGridAction(QObject* parent)
    : QWidgetAction(parent), items_(std::make_unique<QMenu>()) {}

TMenuGridAction::~TMenuGridAction() = default;

void TMenuGridAction::AddItem(QAction* item, bool newColumn) {
  const int index = static_cast<int>(items_->actions().size());
  // The first item opens a column even without a break, so the list starts with 0. Items a, b, c
  // with a break on c give 0 and 2.
  if (index == 0 || newColumn) columnStarts_.push_back(index);
  items_->addAction(item);
}

// The starts must be ascending item indexes, as createWidget compares them one after the other.
void TMenuGridAction::SetColumnStarts(std::vector<int> starts) { columnStarts_ = std::move(starts); }

QWidget* TMenuGridAction::createWidget(QWidget* parent) {
  auto* grid = new QWidget(parent);
  auto* layout = new QGridLayout(grid);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(1);
  const QList<QAction*> items = items_->actions();
  std::size_t column = 0;
  int row = 0;
  for (int i = 0; i < items.size(); ++i) {
    // Looks at the start after the current column. With starts 0 and 2, items 0 and 1 fill the
    // first column and item 2 opens the second at row 0.
    if (column + 1 < columnStarts_.size() && i == columnStarts_[column + 1]) {
      ++column;
      row = 0;
    }
    QAction* item = items[i];
    if (item->isSeparator()) {
      // A separator gets no widget, only a skipped row.
      ++row;
      continue;
    }
    auto* button = new QToolButton(grid);
    // The button takes its text, icon and state from the action and triggers it on a click, so
    // handlers connected to the action work as in a list.
    button->setDefaultAction(item);
    button->setAutoRaise(true);
    button->setMinimumSize(24, 22);
    // An item without a caption shows its glyph (the cell alignments).
    const bool glyphOnly = item->text().isEmpty() && !item->icon().isNull();
    button->setToolButtonStyle(glyphOnly ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextOnly);
    if (glyphOnly) button->setMinimumWidth(33);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A choice made in the grid closes the menus, as one made in a list does.
    QObject::connect(button, &QToolButton::triggered, grid, [] {
      // Nested menus are separate popups, closed one by one from the innermost. The loop stops
      // when none is left or one refuses to close, and the bound keeps it from running on.
      for (int open = 0; open < 16; ++open) {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup || !popup->close()) break;
      }
    });
    layout->addWidget(button, row++, static_cast<int>(column));
  }
  return grid;
}

}  // namespace qm
