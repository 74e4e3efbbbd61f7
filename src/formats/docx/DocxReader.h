// Reading DOCX documents (and templates, and their macro-enabled forms) into
// a document: the reader that the open routine runs for format 2.
#pragma once

#include "formats/FormatResult.h"
#include "formats/OpeningContext.h"

namespace qm {

// Reads the package of the context's source into its document; the failure
// kind when it is damaged, cannot be read or exceeds the reader's limits
// (nothing of it is then kept by the open routine).
TFormatResult ReadDOCX(TDocOpeningContext& context);

// Installs ReadDOCX as the reader of DOCX documents.
void InstallDocxReader();

}  // namespace qm
