/*
 * Decides whether a name or a hot key entered by the user may go to a style, and tells the user
 * why when it may not. Both checks look the value up in the style list and let the style at
 * `ownIndex` match itself. The key check goes on to the hot key manager and may ask for a
 * reassignment; a Yes is only recorded in `pending`, so neither the list nor the manager changes
 * here.
 */
#include "dialogs/EditStyleChecks.h"

#include "core/Styles.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/text/Unicode.h"
#include "dialogs/StyleListWork.h"
#include "resources/UiTexts.h"
#include "ui/input/HotKeys.h"

namespace qm {

bool CheckStyleName(const TStyleList& list, int ownIndex, const std::u16string& name) {
  if (name.empty()) {
    TellUser(kTxtValueCannotBeBlank, TMsgKind::kWarning);
    return false;
  }
  // The limit itself passes: 255 UTF-16 units are accepted, 256 are refused.
  if (name.size() > static_cast<std::size_t>(kMaxStyleNameLength)) {
    UserInterface().MessageBox(
        "Style name cannot be longer than " + std::to_string(kMaxStyleNameLength) + " characters.",
        TMsgKind::kWarning, kBtnOK);
    return false;
  }
  const int found = list.FindStyle(name);
  if (found >= 0 && found != ownIndex) {
    UserInterface().MessageBox(FormatUiText(kTxtStyleAlreadyPresentStyleList, Utf16ToUtf8(name)),
                               TMsgKind::kWarning, kBtnOK);
    return false;
  }
  return true;
}

bool CheckStyleHotKey(const TStyleList& list, int ownIndex, const std::u16string& styleCaption,
                      THotKey key, std::vector<TPendingKeyRelease>& pending) {
  // Zero stands for no hot key, so it passes before any lookup.
  if (key == 0) return true;
  const std::string keyText = HotKeyToText(key);
  const std::string style = Utf16ToUtf8(styleCaption);
  if (IsReservedHotKey(key)) {
    UserInterface().MessageBox(FormatUiText(kTxtHotKeyReservedChooseAnother, keyText),
                               TMsgKind::kWarning, kBtnOK);
    return false;
  }
  // Another style's key is refused outright; the offer to reassign below is for the manager's
  // owners.
  const int other = list.IndexOfHotKey(static_cast<std::int32_t>(key));
  if (other >= 0 && other != ownIndex) {
    UserInterface().MessageBox(FormatUiText(kTxtHotKeyAlreadyAssignedStyle, keyText,
                                            Utf16ToUtf8(StyleCaption(list[other]))),
                               TMsgKind::kWarning, kBtnOK);
    return false;
  }
  const THotKeyManager& keys = GetHotKeyManager();
  const THotKeyOwner owner = keys.OwnerOfKey(key);
  if (owner.kind == THotKeyOwner::kNone) return true;
  // Already given up by this visit: no need to ask twice.
  for (const TPendingKeyRelease& release : pending) {
    if (release.key == key) return true;
  }
  const std::string question = FormatUiText(kTxtHotKeyAlreadyAssignedCommandReassignHot, keyText,
                                            keys.OwnerName(owner), style);
  if (UserInterface().MessageBox(question, TMsgKind::kConfirmation, kBtnYes | kBtnNo) != kResultYes)
    return false;
  pending.push_back({owner, key});
  return true;
}

}  // namespace qm
