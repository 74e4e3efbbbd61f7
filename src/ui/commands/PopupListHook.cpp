/*
 * Keeps the installed popup function and its shared flags as statics created on first use, and
 * fills the popup with the active document's bookmark names.
 */
#include "ui/commands/PopupListHook.h"

#include <utility>

#include "core/Errors.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "ui/commands/BookmarkNames.h"
#include "ui/commands/CommandContext.h"

namespace qm {

namespace {

TStringListPopup& InstalledStringListPopup() {
  static TStringListPopup popup;
  return popup;
}

}  // namespace

void SetStringListPopup(TStringListPopup popup) { InstalledStringListPopup() = std::move(popup); }

bool StringListPopupInstalled() { return static_cast<bool>(InstalledStringListPopup()); }

TStringListPopupFlags& StringListPopupFlags() {
  static TStringListPopupFlags flags;
  return flags;
}

void ShowBookmarksPopup(std::optional<TPopupScreenPoint> at) {
  const TStringListPopup& popup = InstalledStringListPopup();
  Check(static_cast<bool>(popup), "the bookmark list popup is not installed");
  TDoc* document = CommandContext().ActiveDocument();
  if (!document) return;
  std::vector<std::u16string> names;
  for (const TField* bookmark : Bookmarks(*document, BookmarksSortedByName())) {
    names.push_back(bookmark->text);
  }
  if (names.empty()) return;
  // Only the index is passed on, counted in the order the names were collected above. The pick
  // arrives after this function has returned, so that order must still hold then.
  popup(std::move(names), at, [](int index) { GoToBookmarkItem(index); });
}

}  // namespace qm
