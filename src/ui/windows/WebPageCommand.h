// "Save as Web page" and "Save as PDF": the document written under a name
// the user chooses, as an HTML page with its pictures or as a PDF file, with
// the options of the export's own dialog in between. The document keeps its
// own name, format and saved state.
#pragma once

#include <cstdint>
#include <string>

#include "core/OptionalService.h"
#include "output/pdf/PdfExport.h"

namespace qm {

class TDoc;

// The PDF export's choices: the writer's options, and whether the file is
// opened with the system's PDF reader once written.
struct TPdfExportChoice {
  TPdfOptions options;
  bool openWhenWritten = false;
};

// The flags of the PDF dialog remembered between runs: 1 PDF/A, 2 outlines,
// 4 open after export; 8, 16 and 32 are always set on OK.
enum : std::int32_t {
  kPdfFlagPdfA = 1,
  kPdfFlagOutlines = 2,
  kPdfFlagOpenAfter = 4,
  kPdfFlagsAlwaysSet = 8 | 16 | 32,
};

struct TExportDialogs {
  // The PDF options of one export. With a document its information is
  // offered; without one (a batch run) the information and "open after
  // export" are not. True on OK, the choice then filled in.
  TOptionalService<bool(TDoc* document, TPdfExportChoice& choice)> pdfOptions;
  // The Save As Web Page dialog over the document, for the page at the path
  // chosen; it writes the page itself (WriteWebPage) when the user saves.
  TOptionalService<void(TDoc& document, const std::u16string& path)> saveAsWeb;
};
const TExportDialogs& ExportDialogs();
void SetExportDialogs(TExportDialogs dialogs);

// Asks for the page's name (the document's name with ".htm" proposed, in
// the web pages' remembered folder), then shows the Save As Web Page
// dialog. Notes and collapsed headings are shown in full while it runs.
void ExecSaveAsWebDialog(TDoc& document);
void SaveAsWebPageCommand(TDoc& document);

// Writes the document as a web page at the path with the web-page options
// of the settings and the document's page information: pictures named
// "Img000001.png"... in "NAME_files" beside it or, without a separate
// folder, beside the page. False when it was not written (the user was
// told).
bool WriteWebPage(TDoc& document, const std::u16string& path);

// Asks for the PDF's name (the document's name with ".pdf"), then its
// options, and writes it; opens it afterwards when asked to.
void SaveAsPdfCommand(TDoc& document);

}  // namespace qm
