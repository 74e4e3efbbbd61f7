// The editing commands that change document-wide settings and sections:
// document properties, the default language, hyphenation options, page
// numbering, section break kinds and assigning one section's settings to
// another. Each leaves no undo step when it would change nothing.
#pragma once

#include <cstdint>

#include "document/Document.h"
#include "document/Undo.h"

namespace qm {

class TSection;

// Command 79: the eight properties the user edits.
void ChangeDocProperties(TDoc& document, const TDocProps& props);
// Command 24; nothing outside an open operation.
void ChangeDefaultLanguage(TDoc& document, std::int32_t language);
// Command 49: all four hyphenation settings are exchanged.
void ChangeHyphenationOptions(TDoc& document, const THyphenationSettings& settings);
// Command 47: the page numbering of the sections the selection touches, or
// of the caret's section.
void SetPageNumbers(TDoc& document, const TPageNumbering& numbering);
// Command 45: `target` takes the settings and headers of `source`.
void AssignSection(TDoc& document, TSection& target, TSection& source);

void InstallDocumentCommandWorkers();

}  // namespace qm
