// Menus filled as they open: the recent and recently closed documents, the
// favourites and the open document windows, placed around the hidden anchor
// items of the menu definitions; and the tidying of the separators around
// them. Generated items carry numbers of their own (negative for a file,
// kFolderItem for a favourites folder) and run their clicks themselves.
#pragma once

#include <QMenu>

#include <cstdint>
#include <string>

namespace qm {

class TFileList;

// The number of a favourites folder item.
inline constexpr std::int32_t kFolderItem = 1;
// Recent documents are numbered -(0 + index), recently closed ones
// -(256 + index).
inline constexpr std::int32_t kRecentlyClosedBase = 256;

// The documents closed lately, most recent first; the document windows put
// a file here when they close it.
TFileList& RecentlyClosedDocuments();

// Inserts the recent documents at the position (a separator, one item per
// document, a separator, "Remove Obsolete", "Remove All", a separator, the
// anchor), refills every recently-closed submenu (1302) of the menu, and
// tidies the separators.
void FillRecentDocumentsMenu(QMenu& menu, int position);

// The favourites list is read again from the favourites folder on the next
// opening of a favourites menu.
void MarkFavoritesChanged();
// Inserts the favourites tree at the position: folders first, then the
// documents, each level sorted by caption; an empty folder holds a disabled
// "(Empty)".
void FillFavoritesMenu(QMenu& menu, int position);

// Inserts the open documents' windows at the position: the first nine as
// "&1 " ... "&9 " with their captions, the active one checked, and
// "O&ther..." when more are open.
void FillWindowMenu(QMenu& menu, int position);

// Refills the generated runs of a main menu as it opens, each submenu
// before its parent: after the last anchor of a submenu that starts a run
// (1250 favourites, 1300 recent documents, 90300 windows) its list is built
// anew.
void FillGeneratedMenuRuns(QMenu& menu);

// Drops the separators at the start or the end of the menu and those that
// follow another separator, hidden anchors not counting between them.
void TidySeparators(QMenu& menu);

}  // namespace qm
