// Built-in styles brought into a document when generated content or a
// command needs them (header, footer, headings), turning paragraphs into
// headings of a level or back into body text, and locking or unlocking
// ranges of the document.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "document/Document.h"

namespace qm {

class TField;
class TStyleList;

// A document whose styles another one takes: one of the open documents,
// which stays open, or one read for the moment and freed once its styles
// were taken. Empty when there is none.
class TStyleSourceDoc {
 public:
  TStyleSourceDoc() = default;
  // Read for the moment (nullptr: none).
  TStyleSourceDoc(std::unique_ptr<TDoc> loaded) : loaded_(std::move(loaded)) {}  // NOLINT
  // An open document, lent.
  static TStyleSourceDoc Open(TDoc& document) {
    TStyleSourceDoc source;
    source.open_ = &document;
    return source;
  }
  TDoc* get() const { return open_ ? open_ : loaded_.get(); }

 private:
  std::unique_ptr<TDoc> loaded_;
  TDoc* open_ = nullptr;
};

// Reads the template of a document format (TDocFormat): built-in styles a
// document lacks come from it before the style manager.
using TFormatTemplateLoader = std::function<TStyleSourceDoc(std::int32_t format)>;
// Empty: no template is read.
void SetFormatTemplateLoader(TFormatTemplateLoader loader);

// The template of the document's format; none for a template itself or
// without a loader.
TStyleSourceDoc LoadFormatTemplate(const TDoc& document);

// Brings the built-in style in unless the document has it, from the
// template of the document's format or else from the style manager: one
// undoable style-list change. The new style's index, or the existing one's;
// -1 when neither has it.
int ImportStyleIfMissing(TDoc& document, std::int32_t identifier);

// The source's styles of those identifiers come in, replacing the
// document's styles of the same names: one undoable style-list change.
void ImportStylesReplacing(TDoc& document, const TStyleList& source,
                           const std::vector<std::int32_t>& ids);

// Makes sure "Header" and "Footer" exist, taking them from the template of
// the document's format or else from the style manager; those from the
// style manager get a centre stop at half the text width and a right stop
// at the text width of the first section's page.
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
