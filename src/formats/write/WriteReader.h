// Reading Windows Write documents into a document: text, character and
// paragraph formatting and metafile pictures. The reader that the open
// routine runs for format 5; the program writes no such files.
#pragma once

#include "formats/FormatResult.h"
#include "formats/OpeningContext.h"

namespace qm {

// Reads the context's source into its document; a damaged file (offsets,
// page numbers or sizes that point outside it, runs that do not move
// forward) gives the damaged kind and nothing of it is kept.
TFormatResult ReadWRI(TDocOpeningContext& context);

// Installs ReadWRI as the reader of Windows Write documents.
void InstallWriteReader();

}  // namespace qm
