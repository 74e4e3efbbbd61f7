// The reader of Word binary documents: Word 97 to 2003, and Word 6 and
// Word 95 by the same code. It opens the document's compound file, reads
// the fonts, styles and lists, then walks the text of the stories with their
// character and paragraph formatting.
#pragma once

#include "formats/FormatResult.h"

namespace qm {

class TDocOpeningContext;

// Reads the context's source into its document: an encrypted document is
// refused, a damaged one names the structure or stream where it broke.
TFormatResult ReadWordDocument(TDocOpeningContext& context);

// Makes the open routine read Word documents with ReadWordDocument.
void InstallWordReader();

}  // namespace qm
