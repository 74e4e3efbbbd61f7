// What the links of the Sections panel do to the document without a dialog:
// the page flags of a section, the note separators, and creating, copying,
// showing and deleting a section's headers and footers. Each change is one
// undo step; questions and explanations go through the user interface.
#pragma once

#include <cstdint>
#include <string>

#include "document/Document.h"

namespace qm {

class TField;
class TSection;

// The section's text, from the start of its first paragraph to the end of
// its last.
TDocRange WholeSectionRange(TDoc& document, const TSection& section);

// Applies a page setup to the section at `place` as one step.
void ApplyPageSetupToSection(TDoc& document, int place, const TPageParams& page);

// Mirror margins (12), suppress endnotes (13), different first page (42)
// or different odd and even pages (43) of the section flipped, as one step.
void FlipSectionPageFlag(TDoc& document, int place, std::int32_t link);
// The footnote (14) or endnote (15) separators flipped.
void FlipNoteSeparator(TDoc& document, std::int32_t link);

// The first laid-out page that shows the header or footer; kNone when none
// does once the pagination is complete.
std::int32_t FirstPageShowing(TDoc& document, const TField& object);

// Creates (0), shows for editing (1), creates as a copy of the inherited one
// (2) or deletes (3) the section's header or footer in the slot.
void RunHeaderFooterLink(TDoc& document, int place, int slot, int action);

// The explanations, filled in.
std::string UncreatableHeaderMessage(int slot, int place);
std::string UnusedHeaderMessage(int slot, int place);

}  // namespace qm
