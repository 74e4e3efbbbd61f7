// The registry of the popups shown while typing.
#include "ui/input/TypingPopups.h"

#include <vector>

#include "core/ProgramState.h"

namespace qm {
namespace {

struct TTypingPopupList {
  std::vector<TTypingPopup> popups;
};

std::vector<TTypingPopup>& TypingPopupList() {
  return ProgramState().Part<TTypingPopupList>().popups;
}

}  // namespace

void AddTypingPopup(TTypingPopup popup) { TypingPopupList().push_back(std::move(popup)); }

bool TypingPopupKey(int key) {
  // A copy: a popup's key may hide another popup, or add one.
  const std::vector<TTypingPopup> popups = TypingPopupList();
  for (const TTypingPopup& popup : popups) {
    if (popup.key && popup.key(key)) return true;
  }
  return false;
}

void HideTypingPopups() {
  const std::vector<TTypingPopup> popups = TypingPopupList();
  for (const TTypingPopup& popup : popups) {
    if (popup.hide) popup.hide();
  }
}

}  // namespace qm
