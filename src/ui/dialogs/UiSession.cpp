/*
 * Fetches the session from the program state; starting afresh drops it there.
 */
#include "ui/dialogs/UiSession.h"

#include "core/ProgramState.h"

namespace qm {

TUiSession& UiSession() { return ProgramState().Part<TUiSession>(); }

void StartFreshUiSession() { ProgramState().Drop<TUiSession>(); }

}  // namespace qm
