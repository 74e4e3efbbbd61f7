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

// A new header or footer object in the slot of the section holding a copy
// of the source's text (inside an open operation).
TField* CopyHeaderFooterInto(TDoc& document, TSection& section, int slot, const TField& source);
// The section's own header or footer in the slot goes with its text (inside
// an open operation).
void RemoveHeaderFooter(TDoc& document, TSection& section, int slot);

void InstallSameAsPreviousWorker();

}  // namespace qm
