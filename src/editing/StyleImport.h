// Built-in styles brought into a document when generated content or a
// command needs them (header, footer, headings), turning paragraphs into
// headings of a level or back into body text, and locking or unlocking
// ranges of the document.
#pragma once

#include <cstdint>
#include <vector>

#include "document/Document.h"

namespace qm {

class TField;
class TStyleList;

// Brings the built-in style in from the style manager unless the document
// has it: one undoable style-list change. The new style's index, or the
// existing one's; -1 when the manager lacks it too.
int ImportStyleIfMissing(TDoc& document, std::int32_t identifier);

// The source's styles of those identifiers come in, replacing the
// document's styles of the same names: one undoable style-list change.
void ImportStylesReplacing(TDoc& document, const TStyleList& source,
                           const std::vector<std::int32_t>& ids);

// Makes sure "Header" and "Footer" exist; those brought in get a centre stop
// at half the text width and a right stop at the text width of the first
// section's page.
void ImportHeaderFooterStyles(TDoc& document);

// Makes sure "TOC Title" and "TOC 1".."TOC n" (n = levels, 1..9) exist for
// a table of contents. The style source's TOC styles come first (replacing
// the document's unless the table is being rebuilt), then those of the
// template of the document's format that are still missing; those missing
// after both are made from the built-in ones, each level indented 240 twips
// more than the one before. Either source may be absent. Up to three
// undoable style-list changes.
void ImportTocStyles(TDoc& document, const TDoc* styleSource, const TDoc* formatTemplate,
                     std::int32_t levels, bool rebuild);

// Makes the paragraphs headings of the level (0..8, "Heading 1".."Heading 9"
// or the paragraph attribute) or, with 9, body text.
void SetHeadingLevel(TDoc& document, std::int32_t firstPar, std::int32_t lastPar,
                     std::int32_t level);

// With locked ranges: removes them. Without: locks each selected range that
// is not exactly a locked range already.
void LockSelection(TDoc& document, const std::vector<TField*>* lockedRanges);

// Installs the worker of the lock command.
void InstallLockWorker();

}  // namespace qm
