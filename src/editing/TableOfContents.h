// The table of contents: one paragraph per heading, each a link to a
// bookmark on its heading with a page reference for its page number, all
// inside one TOC field and under one bookmark; built at the caret or
// rebuilt in place of the table that stands there.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "document/FieldCodes.h"
#include "document/Positions.h"
#include "editing/StyleImport.h"

namespace qm {

class TDoc;

// Builds the table at the end of the first selected range or at the caret,
// replacing a table of contents that holds the position just before it.
// Runs inside the open operation.
void MakeTableOfContents(TDoc& document, TTOC_Options options);

// Reads back from an existing table whether it shows page numbers and
// whether they stand at a right tab stop with which leader; the options
// are left alone when the range has no entry paragraph.
void ReadTocOptions(TDoc& document, const TDocRange& range, TTOC_Options& options);

// Redefines "TOC Title" and each TOC style from the first paragraph of the
// range that uses it, so that formatting given to old entries survives a
// rebuild.
void UpdateTocStyles(TDoc& document, const TDocRange& range);

// Command 37: options = data (TTOC_Options*).
void InstallTableOfContentsWorker();

// Reads the document a table of contents names as its style source (a
// document file path); none when it cannot be read, the user having been
// told why.
using TTocStyleSourceLoader = std::function<TStyleSourceDoc(const std::u16string& path)>;
// Empty: a style source named by the table is not read.
void SetTocStyleSourceLoader(TTocStyleSourceLoader loader);

}  // namespace qm
