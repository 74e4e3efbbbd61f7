// Bookmark names the user types: the check a new name passes before it is
// used, the one-line editor that asks for it (installed by the program),
// making a bookmark from the selection under a checked name, and going to
// a bookmark picked from a list.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ui/commands/StrEditDialog.h"

namespace qm {

class TDoc;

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

// Goes to the bookmark at the index of the active document's bookmark list
// (in the order the bookmark sort option gives).
void GoToBookmarkItem(int index);

// The bookmark lists sort by name (else by place): a general option.
bool BookmarksSortedByName();
void SetBookmarksSortedByName(bool byName);

}  // namespace qm
