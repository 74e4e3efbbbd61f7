/*
 * Finds out whether the setup offer is due, asks the question and, on Yes, calls the wizard
 * registered in ToolWindows().
 */
#include "ui/windows/FirstRunOffer.h"

#include <cstdlib>
#include <string>

#include "core/Errors.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "resources/UiTexts.h"
#include "ui/dialogs/MessageBoxes.h"
#include "ui/windows/ToolsCommands.h"

namespace qm {

namespace {

constexpr std::int32_t kOfferPersonalizationAgain = 1 << 2;

}  // namespace

bool TakeFirstRunOffer(TGeneralOptions& general) {
  const bool again = (general.flags & kOfferPersonalizationAgain) != 0;
  // Cleared before the question is asked, so a repeat requested through the bit is made once,
  // whatever the answer.
  general.flags &= ~kOfferPersonalizationAgain;
  return general.runCount == 0 || again;
}

void OfferPersonalizationOnFirstRun(const std::function<bool()>& closing) {
  // Leaves before TakeFirstRunOffer, so a skipped run keeps the bit set.
  if (std::getenv("QUILMERE_NO_FIRST_RUN_OFFER")) return;
  if (!TakeFirstRunOffer(GetConfigMan().Options().general)) return;
  if (!ToolWindows().personalization.Present())
    throw EInternalError("the first run offers the personalization wizard, which is not installed");
  TNextMessageBox& next = NextMessageBox();
  next.buttonCaptions[0] = UiText(kTxtFirstRunYes);
  next.buttonCaptions[1] = UiText(kTxtFirstRunNo);
  next.wideButtons = true;
  const TMsgResult answer = UserInterface().MessageBox(
      UiText(kTxtFirstRunOffer), TMsgKind::kConfirmation, kBtnYes | kBtnNo);
  // The program may have begun to end while the question was open; then neither answer is acted
  // on.
  if (closing && closing()) return;
  if (answer == kResultYes) {
    ToolWindows().personalization.Call(true);
  } else {
    UserInterface().MessageBox(UiText(kTxtFirstRunLater), TMsgKind::kInformation, kBtnOK);
  }
}

}  // namespace qm
