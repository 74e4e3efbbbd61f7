#include "editing/EditingSession.h"

#include "core/ProgramState.h"

namespace qm {

TEditingSession& EditingSession() { return ProgramState().Part<TEditingSession>(); }

// The old one goes first: its clip history deletes its files.
void StartFreshEditingSession() { ProgramState().Drop<TEditingSession>(); }

}  // namespace qm
