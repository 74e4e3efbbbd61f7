// Linking the edited header or footer to the previous section's ("Same as
// Previous") or giving its section a copy of its own to change apart.
#pragma once

#include "document/Document.h"

namespace qm {

// The edited header or footer is shown on its section's pages because an
// earlier section holds it: the command's check mark.
bool EditedHeaderIsSameAsPrevious(TDoc& document);

// Command 44: a header or footer taken from a previous section becomes a
// copy of the section's own; one of its own is removed, and the previous
// section's shows instead.
void SetSameAsPrevious(TDoc& document);

void InstallSameAsPreviousWorker();

}  // namespace qm
