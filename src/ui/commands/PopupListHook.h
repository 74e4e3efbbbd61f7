// The popup list browser the window installs: a borderless list that closes
// when it loses the focus, for picking one of a few strings (the document's
// bookmarks). Without it "Show bookmarks" is not offered.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qm {

struct TPopupScreenPoint {
  int x = 0;
  int y = 0;
};

// Shows the items and returns at once; `chosen` gets the picked index before
// the popup closes. No point: centred on the main window.
using TStringListPopup =
    std::function<void(std::vector<std::u16string> items, std::optional<TPopupScreenPoint> at,
                       std::function<void(int index)> chosen)>;
void SetStringListPopup(TStringListPopup popup);
bool StringListPopupInstalled();

// Set by the popup for as long as it exists: the main window keeps its
// caption drawn as active (the popup takes the focus, not the user's
// attention), and the status bar takes no clicks (a click there while the
// popup is up only closes it).
struct TStringListPopupFlags {
  bool keepMainCaptionActive = false;
  bool statusBarIgnoresClicks = false;
};
TStringListPopupFlags& StringListPopupFlags();

// The active document's bookmarks in the popup; the chosen one is gone to
// without being selected. An empty list shows nothing. Throws when no popup
// is installed.
void ShowBookmarksPopup(std::optional<TPopupScreenPoint> at);

}  // namespace qm
