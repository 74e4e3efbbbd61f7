// The editing commands that change document-wide settings and sections:
// document properties, the default language, hyphenation options, page
// numbering, section break kinds and assigning one section's settings to
// another. Each leaves no undo step when it would change nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/Document.h"
#include "document/Undo.h"

namespace qm {

class TField;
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
// Command 45: `target` takes the settings and headers of `source`, and the
// break between the two neighbours goes, joining them into one section.
void AssignSection(TDoc& document, TSection& target, TSection& source);

// Command 50: each field becomes a field of the type, its code the type's
// name followed by its own value text (when given), and is updated.
void ChangeFieldProperties(TDoc& document, const std::vector<TField*>& fields,
                           std::uint8_t fieldType, const std::vector<std::u16string>& values);

void InstallDocumentCommandWorkers();

}  // namespace qm
