/*
 * Reaches the session through the program state, which finds it by type.
 */
#include "ui/UiSession.h"

#include "core/SharedManagers.h"

namespace qm {

TUiSession& UiSession() { return ProgramState().Part<TUiSession>(); }

void StartFreshUiSession() { ProgramState().Drop<TUiSession>(); }

}  // namespace qm
