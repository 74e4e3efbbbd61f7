// Bookmark names the user types: the check a new name passes before it is
// used, the one-line editor that asks for it (installed by the program),
// making a bookmark from the selection under a checked name, and going to
// a bookmark picked from a list.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/commands/StrEditDialog.h"

namespace qm {

class TDoc;

// Refuses the reserved name with a notice naming it; true for any other.
bool CheckBookmarkName(const std::u16string& name);
// Refuses an empty name, the reserved name and a name with characters a
// bookmark name cannot hold (each with its message); a name already in use
// is accepted only when the user agrees to replace that bookmark.
bool CheckNewBookmarkName(const std::u16string& name);

// The longest name the new-bookmark editor takes.
inline constexpr int kMaxBookmarkNameLength = 40;

// Bookmarks the selection under the name as one undo step; a bookmark that
// already has the name is removed in the same step.
void InsertNamedBookmark(TDoc& document, const std::u16string& name);
// Proposes a name, asks for it through the installed editor with the name
// check and bookmarks the selection on OK. False when the editor is missing
// or the user cancelled.
bool NewBookmark(TDoc& document);

// Asks for a new name of the bookmark ("Rename bookmark", the name check,
// its own name in another case allowed) and renames it; a bookmark that
// had the new name (the user agreed) goes in the same undo step. Links to
// the old name are offered to follow the rename, as a step of their own.
// False when the bookmark is unknown, the editor missing or cancelled.
bool RenameBookmark(TDoc& document, const std::u16string& name);
// Removes the bookmarks as one undo step, then offers to select the links
// left without their bookmark.
void DeleteBookmarks(TDoc& document, const std::vector<std::u16string>& names);
// The item of a list that becomes current once its selected items are
// deleted: the first unselected one from the focused item on, else the
// last unselected one before it; -1 when all are selected.
int ItemAfterDeletion(const std::vector<bool>& selected, int focused);
// Makes the selection a hyperlink to the bookmark; the links inside it give
// way in the same undo step.
void LinkSelectionToBookmark(TDoc& document, const std::u16string& name);
// The "Bookmarks" dialog on the document's bookmarks, `name` highlighted;
// true with the chosen name on OK.
bool ExecChooseBookmarkDialog(TDoc& document, std::u16string& name);

// Goes to the bookmark at the index of the active document's bookmark list
// (in the order the bookmark sort option gives).
void GoToBookmarkItem(int index);

// The bookmarks panel's commands on its highlighted bookmarks: 4530 go to,
// 4532 rename, 4533 delete, 4536 link the selection to it. The panel
// installs the runner; without it the commands are not offered.
using TBookmarkPanelRunner = std::function<void(std::int32_t command)>;
void SetBookmarkPanelRunner(TBookmarkPanelRunner runner);
bool BookmarkPanelInstalled();
// False for a number that is not one of the panel's commands.
bool RunBookmarkPanelCommand(std::int32_t command);

// The bookmark lists sort by name (else by place): a general option.
bool BookmarksSortedByName();
void SetBookmarksSortedByName(bool byName);

}  // namespace qm
