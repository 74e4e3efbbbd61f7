// The generated parts of the File, Favorites and Window menus.
#include "ui/windows/GeneratedMenus.h"

#include <QCollator>
#include <QFontMetrics>
#include <QLoggingCategory>
#include <QStringList>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "core/FileList.h"
#include "core/Files.h"
#include "core/ProgramState.h"
#include "core/ShellHelpers.h"
#include "core/SoundEvents.h"
#include "core/TextLocalization.h"
#include "core/settings/ConfigMan.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "formats/OpeningContext.h"
#include "program/DocDispatcher.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/MenuRules.h"
#include "ui/windows/CommandMenus.h"
#include "ui/windows/DocumentWindow.h"
#include "ui/windows/ValuedFileCommands.h"

namespace qm {

namespace {

Q_LOGGING_CATEGORY(lcGeneratedMenus, "quilmere.window", QtInfoMsg)

namespace fs = std::filesystem;

constexpr std::int32_t kCmdRemoveObsolete = 340;
constexpr std::int32_t kCmdRemoveAll = 343;
constexpr std::int32_t kCmdRecentlyClosedMenu = 1302;
// Each anchor number is one above the command that FillGeneratedMenuRuns looks for: 1250 and 1251,
// 1300 and 1301, 90300 and 90301.
constexpr std::int32_t kCmdFavoritesAnchor = 1251;
constexpr std::int32_t kCmdRecentAnchor = 1301;
constexpr std::int32_t kCmdWindowAnchor = 90301;
constexpr std::int32_t kCmdOtherWindows = 90100;
// The listed windows take consecutive numbers from here: with nine listed, 90105 to 90113.
constexpr std::int32_t kCmdFirstWindow = 90105;
constexpr int kListedWindows = 9;
// A generated caption is shortened to this many average characters.
constexpr int kMenuItemWidthInChars = 60;

// Which fill made an item, so that the next fill replaces its items.
constexpr const char* kGeneratedProperty = "qmGeneratedBy";

// The favourites found by the last scan, kept between fills so that the disk is read again only
// after MarkFavoritesChanged. An entry's index here also gives its menu item its number.
struct TGeneratedMenuState {
  std::vector<std::u16string> favorites;
};

TGeneratedMenuState& GeneratedState() { return ProgramState().Part<TGeneratedMenuState>(); }

// Walks the copy that actions() returns, so removing items on the way does not disturb the loop.
// An item without the property yields an empty string, which matches no fill, and stays.
void DropGenerated(QMenu& menu, const char* fill) {
  for (QAction* action : menu.actions()) {
    if (action->property(kGeneratedProperty).toString() == QLatin1String(fill)) {
      menu.removeAction(action);
      delete action;
    }
  }
}

// Inserts the actions in order before the item at the position (at the end
// when the position is past the last item), marked as made by the fill.
void InsertGenerated(QMenu& menu, int position, const std::vector<QAction*>& items,
                     const char* fill) {
  // The neighbour is looked up once, and each item goes in directly before it, which keeps the
  // items in their given order. A null neighbour makes insertAction append.
  const QList<QAction*> actions = menu.actions();
  QAction* before = position >= 0 && position < actions.size() ? actions[position] : nullptr;
  for (QAction* item : items) {
    item->setProperty(kGeneratedProperty, QLatin1String(fill));
    menu.insertAction(before, item);
  }
}

QAction* NewSeparator(QMenu& menu) {
  auto* separator = new QAction(&menu);
  separator->setSeparator(true);
  return separator;
}

// An invisible item that closes a generated run. It has no click handler; IsAnchorItem knows it by
// its command number, and TidySeparators looks past it.
TCommandAction* NewAnchor(QMenu& menu, std::int32_t command) {
  auto* anchor = new TCommandAction(command, QString(), &menu);
  anchor->setVisible(false);
  anchor->hasOwnHandler = true;
  return anchor;
}

// A click is passed to the command manager under the item's number, so the command's behaviour
// lives there and not in the menu. The item is its own connection context, so the connection ends
// with it.
TCommandAction* NewCommandItem(QMenu& menu, std::int32_t command, const std::string& caption) {
  auto* item = new TCommandAction(command, QString::fromStdString(caption), &menu);
  item->hasOwnHandler = true;
  QObject::connect(item, &QAction::triggered, item,
                   [command] { GetCommandManager().ItemClick({command, true, -1}); });
  return item;
}

TCommandAction* NewEmptyItem(QMenu& menu) {
  auto* item = new TCommandAction(0, QString::fromStdString(UiText(kTxtMenuEmpty)), &menu);
  item->setEnabled(false);
  return item;
}

// The sound is played only when the dispatcher reports that the document was opened.
void OpenThroughDispatcher(const std::u16string& path) {
  if (DocDispatcher().OpenDocument(path, kDetectFormat, 0)) {
    CommandContext().PlaySoundEvent(kSoundEventOpenDocument);
  }
}

// A favourite may be a document project as well as a document.
void OpenFavourite(const std::u16string& path) {
  if (DocDispatcher().OpenFile(path)) CommandContext().PlaySoundEvent(kSoundEventOpenDocument);
}

// A caption that fits a menu: the file name, or the whole path when asked,
// shortened to the menu's width, ampersands doubled.
QString FittedCaption(const QMenu& menu, const std::u16string& path, bool wholePath) {
  // Widths are measured in the menu's own font. With an average character of 7 pixels the limit is
  // 60 * 7 = 420 pixels.
  const QFontMetrics metrics(menu.font());
  const auto width = [&metrics](std::u16string_view text) {
    return metrics.horizontalAdvance(QString::fromStdU16String(std::u16string(text)));
  };
  const std::u16string shortened =
      ShortenPath(path, width, metrics.averageCharWidth() * kMenuItemWidthInChars, wholePath);
  // Ampersands are doubled after shortening; done earlier, the extra characters would count
  // towards the width and a pair could be cut in two.
  return QString::fromStdU16String(MenuEscaped(shortened));
}

// Accepts both kinds of slash. A path without one is returned whole, and a path ending in one
// gives an empty name.
std::u16string FileNameOf(const std::u16string& path) {
  const std::size_t slash = path.find_last_of(u"/\\");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// One item per entry of the list; an entry whose file name another entry
// shares shows its whole path.
std::vector<QAction*> DocumentItems(QMenu& menu, const TFileList& list, std::int32_t base) {
  std::vector<QAction*> items;
  const std::vector<std::u16string>& entries = list.Entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::u16string name = FileNameOf(entries[i]);
    // The count includes the entry itself, so a name is shared from 2 upwards: "/a/x" and "/b/x"
    // both show their whole paths. The comparison is exact, including case.
    const bool shared = std::count_if(entries.begin(), entries.end(), [&](const auto& other) {
                          return FileNameOf(other) == name;
                        }) > 1;
    // Numbers run downwards from the negated base: with base 0 the first three entries get 0, -1
    // and -2.
    const auto number = -(base + static_cast<std::int32_t>(i));
    auto* item = new TCommandAction(number, FittedCaption(menu, entries[i], shared), &menu);
    item->hasOwnHandler = true;
    // The handler holds its own copy of the path, because the list may change before the item is
    // clicked.
    const std::u16string path = entries[i];
    QObject::connect(item, &QAction::triggered, item, [path] { OpenThroughDispatcher(path); });
    items.push_back(item);
  }
  return items;
}

// The log names the list a fill made, one caption after the other, so that
// a run under a test can tell what the menu shows without reading pixels.
void LogGeneratedList(const char* list, const std::vector<QAction*>& items) {
  // Leaves before any caption is collected when debug output is off, which is the category's
  // default.
  if (!lcGeneratedMenus().isDebugEnabled()) return;
  QStringList captions;
  for (const QAction* item : items) {
    if (!item->isSeparator() && item->isVisible()) captions << item->text();
  }
  qCDebug(lcGeneratedMenus).noquote()
      << QStringLiteral("menu list %1: %2").arg(QLatin1String(list), captions.join(QStringLiteral(" | ")));
}

bool IsAnchorItem(const QAction* action) {
  // Separators and plain actions are not TCommandAction, so the cast gives null and they do not
  // count as anchors.
  const auto* item = dynamic_cast<const TCommandAction*>(action);
  return item && IsMenuAnchor(item->Command());
}

// ---- Favourites ----

std::u16string FavoritesFolder() { return WithBackslash(FavouritesFolder()); }

// The link files under the folder, and each empty subfolder as its path
// ending in "/".
void CollectFavorites(const fs::path& folder, std::vector<std::u16string>& entries) {
  std::error_code error;
  std::vector<fs::path> children;
  // With the error code passed in, a folder that cannot be opened yields no children instead of an
  // exception.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    children.push_back(entry.path());
  }
  // Directory iteration has no defined order; sorting makes the entries, and the numbers taken
  // from their indexes, repeatable.
  std::sort(children.begin(), children.end());
  for (const fs::path& child : children) {
    // Links to folders are not entered, so a link pointing back up the tree cannot cause endless
    // recursion.
    if (fs::is_directory(child, error) && !fs::is_symlink(child, error)) {
      const std::size_t before = entries.size();
      CollectFavorites(child, entries);
      // A folder counts as empty when its whole subtree added nothing, even if it holds files that
      // are not shortcuts. If A contains only an empty B, B adds its own entry and A adds none.
      if (entries.size() == before) entries.push_back(Utf8ToUtf16(child.string()) + u"/");
    } else if (IsShortcutFile(Utf8ToUtf16(child.filename().string()))) {
      entries.push_back(Utf8ToUtf16(child.string()));
    }
  }
}

// A node of the tree built from the flat list of paths. It is a folder with children, an "(Empty)"
// leaf, or a link leaf with a caption, a path and a number.
struct TFavoriteNode {
  QString caption;
  bool folder = false;
  bool empty = false;  // the "(Empty)" leaf of an empty folder
  std::u16string link;
  std::int32_t number = 0;
  std::vector<std::unique_ptr<TFavoriteNode>> children;
};

// Finds the child folder with this caption or adds it. The search runs from the back because
// entries of one folder arrive close together. The returned reference survives later additions,
// since the parent's vector holds pointers to the nodes.
TFavoriteNode& FolderNode(TFavoriteNode& parent, const QString& caption) {
  for (auto it = parent.children.rbegin(); it != parent.children.rend(); ++it) {
    if ((*it)->folder && (*it)->caption == caption) return **it;
  }
  auto node = std::make_unique<TFavoriteNode>();
  node->caption = caption;
  node->folder = true;
  parent.children.push_back(std::move(node));
  return *parent.children.back();
}

void SortFavorites(TFavoriteNode& node, const QCollator& collator) {
  std::stable_sort(node.children.begin(), node.children.end(),
                   [&](const auto& a, const auto& b) {
                     // Folders come before links; within each group the collator decides, and
                     // equal captions keep their scan order.
                     if (a->folder != b->folder) return a->folder;
                     return collator.compare(a->caption, b->caption) < 0;
                   });
  for (auto& child : node.children) SortFavorites(*child, collator);
}

// Builds the item for one node, going down recursively: a folder becomes a submenu whose menu
// action is returned for the caller to insert.
QAction* FavoriteAction(QMenu& menu, const TFavoriteNode& node) {
  if (node.folder) {
    auto* submenu = new QMenu(node.caption, &menu);
    for (const auto& child : node.children) submenu->addAction(FavoriteAction(*submenu, *child));
    return submenu->menuAction();
  }
  if (node.empty) return NewEmptyItem(menu);
  auto* item = new TCommandAction(node.number, node.caption, &menu);
  item->hasOwnHandler = true;
  const std::u16string link = node.link;
  // The shortcut is resolved at the click, so the item follows the link's target at that moment.
  QObject::connect(item, &QAction::triggered, item,
                   [link] { OpenFavourite(ResolveShortcut(link)); });
  return item;
}

}  // namespace

TFileList& RecentlyClosedDocuments() { return GetConfigMan().ClosedDocuments(); }

// Replaces the recent documents run and then refills the submenu of recently closed documents. The
// second part runs even when there are no recent documents.
void FillRecentDocumentsMenu(QMenu& menu, int position) {
  static constexpr const char* kFill = "recent";
  DropGenerated(menu, kFill);
  const TFileList& recent = GetConfigMan().RecentDocuments();
  if (recent.Count() > 0) {
    std::vector<QAction*> items{NewSeparator(menu)};
    const std::vector<QAction*> documents = DocumentItems(menu, recent, 0);
    LogGeneratedList("recent", documents);
    items.insert(items.end(), documents.begin(), documents.end());
    items.push_back(NewSeparator(menu));
    items.push_back(NewCommandItem(menu, kCmdRemoveObsolete, UiText(kTxtRemoveObsolete)));
    items.push_back(NewCommandItem(menu, kCmdRemoveAll, UiText(kTxtRemoveAll)));
    items.push_back(NewSeparator(menu));
    items.push_back(NewAnchor(menu, kCmdRecentAnchor));
    InsertGenerated(menu, position, items, kFill);
  }

  TFileList& closed = RecentlyClosedDocuments();
  // Documents that are open again leave the closed list. The loop runs from the end so that a
  // deletion does not shift the entries still to be checked.
  for (std::size_t i = closed.Count(); i-- > 0;) {
    if (DocDispatcher().FindOpenDoc(closed.Entries()[i], false)) closed.Delete(i);
  }
  for (QAction* action : menu.actions()) {
    const auto* item = dynamic_cast<TCommandAction*>(action);
    if (!item || item->Command() != kCmdRecentlyClosedMenu) continue;
    // A definition gives the item no sub-items of its own: its submenu is
    // made here, at the first fill.
    QMenu* submenu = action->menu();
    if (!submenu) {
      submenu = new QMenu(action->text(), &menu);
      action->setMenu(submenu);
    }
    // Without this, each fill would add the entries once more. The items have the submenu as
    // parent, so clear() deletes them as well.
    submenu->clear();
    if (closed.Count() == 0) {
      submenu->addAction(NewEmptyItem(*submenu));
      continue;
    }
    const std::vector<QAction*> entries = DocumentItems(*submenu, closed, kRecentlyClosedBase);
    LogGeneratedList("recently closed", entries);
    for (QAction* entry : entries) submenu->addAction(entry);
  }
  TidySeparators(menu);
}

// Only sets the mark; the folder is scanned at the next FillFavoritesMenu.
void MarkFavoritesChanged() { FavouritesChangedMark() = true; }

void FillFavoritesMenu(QMenu& menu, int position) {
  static constexpr const char* kFill = "favorites";
  DropGenerated(menu, kFill);
  TGeneratedMenuState& state = GeneratedState();
  const std::u16string folder = FavoritesFolder();
  if (FavouritesChangedMark()) {
    FavouritesChangedMark() = false;
    state.favorites.clear();
    CollectFavorites(fs::path(Utf16ToUtf8(folder)), state.favorites);
  }
  // The old run is already gone at this point, so an empty list leaves no favourites behind.
  if (state.favorites.empty()) return;

  TFavoriteNode root;
  for (std::size_t i = 0; i < state.favorites.size(); ++i) {
    const std::u16string& entry = state.favorites[i];
    std::u16string relative = entry.starts_with(folder) ? entry.substr(folder.size()) : entry;
    TFavoriteNode* node = &root;
    std::size_t slash = 0;
    // Each part before a slash opens one folder level. "Work/a" leads to the folder Work and
    // leaves "a" for a link leaf; "Old/", the form of an empty folder, leaves nothing and gets the
    // "(Empty)" leaf.
    while ((slash = relative.find(u'/')) != std::u16string::npos) {
      const std::u16string name = relative.substr(0, slash);
      relative.erase(0, slash + 1);
      node = &FolderNode(*node, QString::fromStdU16String(MenuEscaped(name)));
    }
    auto leaf = std::make_unique<TFavoriteNode>();
    if (relative.empty()) {
      leaf->empty = true;
    } else {
      // The caption is the file name of the shortcut's target, while the stored link stays the
      // shortcut itself.
      leaf->caption = QString::fromStdU16String(MenuEscaped(FileNameOf(ResolveShortcut(entry))));
      leaf->link = entry;
      // Taken from the index in the scanned list, before sorting, so the number does not tell the
      // item's place in the menu.
      leaf->number = -static_cast<std::int32_t>(i);
    }
    node->children.push_back(std::move(leaf));
  }
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  SortFavorites(root, collator);

  std::vector<QAction*> items{NewSeparator(menu)};
  for (const auto& child : root.children) items.push_back(FavoriteAction(menu, *child));
  items.push_back(NewAnchor(menu, kCmdFavoritesAnchor));
  InsertGenerated(menu, position, items, kFill);
  TidySeparators(menu);
}

void FillWindowMenu(QMenu& menu, int position) {
  static constexpr const char* kFill = "windows";
  DropGenerated(menu, kFill);
  ICommandContext& context = CommandContext();
  const std::vector<TDoc*> documents = context.OpenDocuments();
  if (documents.empty()) return;
  const TDoc* active = context.ActiveDocument();
  // At most nine documents get an item of their own; further ones are reached through the item for
  // other windows.
  const std::size_t listed = std::min<std::size_t>(documents.size(), kListedWindows);

  std::vector<QAction*> items{NewSeparator(menu)};
  for (std::size_t i = 0; i < listed; ++i) {
    TDoc& document = *documents[i];
    const TDocForm* form = document.ViewState ? DocFormOf(document) : nullptr;
    // A document with a form shows its window title, one without shows its file name.
    const std::u16string title = form ? form->windowTitle().toStdU16String()
                                      : FileNameOf(document.FileName);
    // The digit becomes the access key: the third window reads "&3 " and its title. The whole text
    // is asked for, so that a title containing slashes is not reduced to its last part.
    const QString caption = QStringLiteral("&%1 ").arg(i + 1) + FittedCaption(menu, title, true);
    auto* item = NewCommandItem(menu, kCmdFirstWindow + static_cast<std::int32_t>(i), {});
    item->setText(caption);
    item->setCheckable(true);
    item->setChecked(&document == active);
    items.push_back(item);
  }
  if (documents.size() > kListedWindows) {
    auto* other = NewCommandItem(menu, kCmdOtherWindows, UiText(kTxtMenuOtherWindows));
    other->setCheckable(true);
    // find returns the end of the first nine when the active document is not among them, and then
    // this item carries the check mark: with twelve open and the eleventh active, it is checked.
    other->setChecked(std::find(documents.begin(), documents.begin() + kListedWindows, active) ==
                      documents.begin() + kListedWindows);
    items.push_back(other);
  }
  LogGeneratedList("windows", items);
  items.push_back(NewSeparator(menu));
  items.push_back(NewAnchor(menu, kCmdWindowAnchor));
  InsertGenerated(menu, position, items, kFill);
  TidySeparators(menu);
}

// Submenus are handled before this level, so submenus made by the fill below are not walked in the
// same pass. At one level the search runs from the end and stops after the first matching command,
// so a menu gets at most one run.
void FillGeneratedMenuRuns(QMenu& menu) {
  for (QAction* action : menu.actions()) {
    if (QMenu* submenu = action->menu()) FillGeneratedMenuRuns(*submenu);
  }
  const QList<QAction*> actions = menu.actions();
  for (qsizetype i = actions.size(); i-- > 0;) {
    const auto* item = dynamic_cast<const TCommandAction*>(actions[i]);
    // Items made by an earlier fill are never taken as the place for a new one.
    if (!item || item->property(kGeneratedProperty).isValid()) continue;
    // The position is worked out before the fill drops its old run. That run was inserted behind
    // this item, so the position still holds afterwards.
    const int after = static_cast<int>(i) + 1;
    switch (item->Command()) {
      case 1250:
        FillFavoritesMenu(menu, after);
        return;
      case 1300:
        FillRecentDocumentsMenu(menu, after);
        return;
      case 90300:
        FillWindowMenu(menu, after);
        return;
      default:
        break;
    }
  }
}

// Removes separators at the start, at the end and next to another one, treating anchors as if they
// were not there. In Open, separator, anchor, separator, Exit, the second separator goes and the
// first stays.
void TidySeparators(QMenu& menu) {
  QList<QAction*> actions = menu.actions();
  for (qsizetype i = actions.size(); i-- > 0;) {
    if (!actions[i]->isSeparator()) continue;
    // An empty range counts as all anchors, which is how a separator in the very first or last
    // place is caught.
    const auto allAnchors = [&](qsizetype from, qsizetype to) {
      for (qsizetype k = from; k < to; ++k) {
        if (!IsAnchorItem(actions[k])) return false;
      }
      return true;
    };
    qsizetype previous = i - 1;
    while (previous >= 0 && IsAnchorItem(actions[previous])) --previous;
    const bool drop = allAnchors(0, i) || allAnchors(i + 1, actions.size()) ||
                      (previous >= 0 && actions[previous]->isSeparator());
    if (!drop) continue;
    QAction* separator = actions[i];
    // The local list is kept in step with the menu, so the tests for earlier separators see the
    // result: of two at the end, the last goes first and the other is then the last.
    actions.removeAt(i);
    menu.removeAction(separator);
    // Only a separator whose parent is this menu is deleted; one belonging elsewhere is just taken
    // out.
    if (separator->parent() == &menu) delete separator;
  }
}

}  // namespace qm
