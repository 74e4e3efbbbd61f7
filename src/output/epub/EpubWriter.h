// Writing a document as an EPUB 2 book: the main text cut into XHTML
// content files, the notes in files of their own, one style sheet, the
// package document with the book's metadata, the navigation file and the
// pictures, packed with "mimetype" first and stored.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "formats/FormatResult.h"

namespace qm {

class TDoc;

// The texts that describe the book, as the user typed them.
struct TEbookMetadata {
  std::u16string title, author, subject, description, publisher, identifier, coverage, rights,
      price, date;
  // Extra elements for the package's metadata, written as they are (check
  // them with CustomDataFaultLine first).
  std::string customData;
};

// The page margins a reader is asked to keep, each a number in the unit
// ("0.5", a comma taken as the point).
struct TEbookMargins {
  bool save = false;
  int unit = 2;  // EbookMarginUnits: "%", "in", "cm", "em", "pt", "px"
  std::string top = "0.5", right = "0.5", bottom = "0.5", left = "0.5";
};

// How the book is written, as the eBook settings hold it.
struct TEbookOptions {
  // Cuts content files so that each stays under 250,000 bytes.
  bool limitSize = false;
  // The fonts' names go into the style sheet.
  bool saveFonts = true;
  // With saveFonts, the book carries the installed font files of the
  // families it uses, but those of the families named here.
  bool embedFonts = false;
  std::vector<std::u16string> embedExceptions;
  TEbookMargins margins;
  // Note references show the notes' running numbers, else the numbers the
  // document shows; custom marks stay as they are.
  bool numberNotesContinuously = true;
  // Note references read "{1}", so that they stand apart from the text.
  bool bracketNoteReferences = true;
  // Lists keep their numbers and bullets as text instead of becoming list
  // elements.
  bool manualLists = false;
};

// One writing pass, in memory: the members of the book in the order they
// are packed, and what the size passes look at.
struct TEpubBook {
  std::vector<std::pair<std::string, std::string>> files;  // "Ops/001.html", bytes
  int forcedBoundaries = 0;
  std::int64_t largest = 0;  // the largest content file, bytes
  std::int64_t total = 0;    // all content files
  const std::string* Find(std::string_view name) const;
};

// Told the last paragraph index of each content file as it is written.
using TEpubProgress = std::function<void(std::int32_t paragraph)>;

// One pass with the given limit in character positions per content file.
// The metadata's identifier is used as given ("XQV-" and a new GUID when
// empty).
TEpubBook WriteEpub(TDoc& document, const TEbookMetadata& metadata, const TEbookOptions& options,
                    std::int32_t limit, const TEpubProgress& progress = {});

// Writes the book to the file (UTF-8 path), with as many passes as the size
// limit needs, the status bar's progress showing unless the format settings
// are silent; the file is replaced only once it is complete. Custom data
// that CustomDataFaultLine refuses writes nothing (kDamaged, the line in
// the detail). The eBook command calls this with the dialog's metadata and
// switches.
TFormatResult RunEbookExport(TDoc& document, const std::string& path, TEbookMetadata metadata,
                             const TEbookOptions& options);

}  // namespace qm
