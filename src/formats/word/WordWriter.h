// Writing Word 97-2003 documents: the document (or the saved range of it) as
// a compound file built in memory and handed to the save context's output,
// so that the dispatcher's atomic save keeps the old file until the new one
// is whole.
#pragma once

#include "formats/FormatResult.h"

namespace qm {

class TSaveContext;

// Writes the context's range as a Word 97-2003 document (format 1).
TFormatResult WriteWordDocument(TSaveContext& context);

// Installs WriteWordDocument as the writer of format 1.
void InstallWordWriter();

}  // namespace qm
