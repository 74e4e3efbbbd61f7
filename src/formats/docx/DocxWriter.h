// Writing DOCX packages: the document (or the saved range of it) as Office
// Open XML word-processing markup in a ZIP archive, streamed through the save
// context's output so that the dispatcher's atomic save keeps the old file
// until the new one is whole.
#pragma once

#include "formats/FormatResult.h"

namespace qm {

class TSaveContext;

// Writes the context's range as a DOCX package (format 2).
TFormatResult WriteDOCX(TSaveContext& context);

// Installs WriteDOCX as the writer of format 2.
void InstallDocxWriter();

}  // namespace qm
