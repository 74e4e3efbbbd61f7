// Reading OpenDocument text packages into a document: the reader that the
// open routine runs for format 3; the program writes no such files.
#pragma once

#include "formats/FormatResult.h"
#include "formats/OpeningContext.h"

namespace qm {

// Reads the package of the context's source into its document. A package
// whose manifest marks it encrypted gives the encrypted kind; one without
// a readable body the damaged kind. A package damaged after its body began
// keeps what was read, and the result still says so (the damaged kind with
// `partial` set in the detail): the open routine keeps the document.
TFormatResult ReadODT(TDocOpeningContext& context);

// Installs ReadODT as the reader of OpenDocument text packages.
void InstallOdtReader();

}  // namespace qm
