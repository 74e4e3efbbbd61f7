// The small lists that open under the caret while the user types (word
// completion, clip names): one registry, so that the document window's keys
// and the command layer reach every one of them through one call.
#pragma once

#include <functional>

namespace qm {

struct TTypingPopup {
  // Takes a key while the popup shows; true when it used it.
  std::function<bool(int key)> key;
  // Hides the popup (nothing when it is hidden).
  std::function<void()> hide;
};

// Adds a popup to the registry; the popups are asked in the order they were added.
void AddTypingPopup(TTypingPopup popup);
// The first popup that takes the key; false when none does.
bool TypingPopupKey(int key);
// Hides every popup: before a command runs, on mouse presses, focus loss
// and cancel.
void HideTypingPopups();

}  // namespace qm
