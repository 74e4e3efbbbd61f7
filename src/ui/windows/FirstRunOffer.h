// The offer to set the program up, made once the window shows on the first
// run, or again when the user asked for it.
#pragma once

#include <functional>

#include "core/settings/ConfigMan.h"

namespace qm {

// The offer is due on the first run or when [General] "Flags" bit 2 asks
// for it again; that bit is cleared.
bool TakeFirstRunOffer(TGeneralOptions& general);

// Asks whether to set the program up now: Yes runs the Quick
// Personalization wizard, No tells where to find it later. Skipped when the
// environment sets QUILMERE_NO_FIRST_RUN_OFFER (test runs start with fresh
// settings every time). `closing` tells that the program is ending.
void OfferPersonalizationOnFirstRun(const std::function<bool()>& closing);

}  // namespace qm
