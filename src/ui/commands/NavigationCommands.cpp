/*
 * Routes the navigation commands of a document: choosing what to browse by, stepping to the
 * previous or next object of that kind, moving among bookmarks and ordering them. Numbers this
 * code does not handle go on to the bookmark panel and the footnote commands, and false tells the
 * caller that none of them took the number. The browse kind is kept outside this code: a pick
 * stores it, each browse step reads it again, and the install function loads it.
 */
#include "ui/commands/NavigationCommands.h"

#include "core/Errors.h"
#include "document/Document.h"
#include "document/FieldPlaces.h"
#include "editing/Bookmarks.h"
#include "ui/commands/BookmarkNames.h"
#include "ui/commands/BrowseObjects.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandNumbers.h"
#include "ui/commands/CommandRoutines.h"
#include "ui/commands/FootnoteCommands.h"
#include "ui/commands/PopupListHook.h"

namespace qm {

namespace {

enum : std::int32_t {
  kNavCenterHorizontally = 4220,
  kNavSelectBrowseObject = 4227,
  kNavFirstBrowseKind = 4230,
  kNavLastBrowseKind = 4242,
  kNavPreviousBookmark = 4510,
  kNavNextBookmark = 4511,
  kNavSortBookmarksByName = 4534,
  kNavSortBookmarksByPlace = 4535,
  kNavShowBookmarks = 4538,
};

}  // namespace

bool RunNavigationCommand(TDoc& doc, std::int32_t command) {
  if (command >= kNavFirstBrowseKind && command <= kNavLastBrowseKind) {
    // The kind is the distance from the first number, 0 to 12: command 4235 stores kind 5.
    SetBrowseObjectKind(command - kNavFirstBrowseKind);
    BrowseObjectPicker().hide.Call();
    return true;
  }
  switch (command) {
    case kNavSelectBrowseObject:
      BrowseObjectPicker().show.Call(doc);
      return true;
    case kNavCenterHorizontally:
      CenterWindowHorizontally(doc);
      return true;
    case kCmdPreviousBrowseObject:
    case kCmdNextBrowseObject:
      BrowseObject(doc, BrowseObjectKind(), command == kCmdNextBrowseObject);
      return true;
    case kNavPreviousBookmark:
      GoToPrevBookmark(doc);
      return true;
    case kNavNextBookmark:
      GoToNextBookmark(doc);
      return true;
    case kCmdNewBookmark:
    case kCmdNewBookmarkAlias:
      NewBookmark(doc);
      return true;
    case kNavSortBookmarksByName:
    case kNavSortBookmarksByPlace:
      SetBookmarksSortedByName(command == kNavSortBookmarksByName);
      RefreshDocsAfterCommand(command);
      return true;
    case kNavShowBookmarks:
      ShowBookmarksPopup(std::nullopt);
      return true;
    default:
      // The footnote commands are asked only when the bookmark panel declines the number.
      return RunBookmarkPanelCommand(command) || RunFootnoteCommand(doc, command);
  }
}

void InstallNavigationCommands() { LoadBrowseObjectKind(); }

}  // namespace qm
