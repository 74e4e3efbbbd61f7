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

// A document whose TOC styles a table takes: one of the open documents,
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

// Reads the document a table of contents names as its style source (a
// document file path); none when it cannot be read, the user having been
// told why.
using TTocStyleSourceLoader = std::function<TStyleSourceDoc(const std::u16string& path)>;
// Empty: a style source named by the table is not read.
void SetTocStyleSourceLoader(TTocStyleSourceLoader loader);

// Reads the template of a document format (TDocFormat): missing TOC styles
// come from it before the built-in ones.
using TTocTemplateLoader = std::function<TStyleSourceDoc(std::int32_t format)>;
// Empty: no template is read.
void SetTocTemplateLoader(TTocTemplateLoader loader);

}  // namespace qm
