// Moving the header and footer editing from page to page.
#pragma once

namespace qm {

class TDoc;

// Enters the previous (or next) header or footer of the kind being edited
// that differs from it: a page of the same section showing the very object
// is skipped, and of each section only the pages that can carry a header of
// their own are taken (the first page, the second too with "different first
// page" or "different odd and even pages", the third with both). False when
// nothing is being edited or no such page lies in that direction.
bool StepHeaderFooter(TDoc& document, bool forward);

// Enters the footer of the edited page when its header is edited, else
// its header.
void SwitchHeaderFooter(TDoc& document);

}  // namespace qm
