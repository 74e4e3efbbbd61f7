// What the print dialog hands to the printing run, and the two questions the
// run asks the user while it prints. The printing run (PrintDocument and the
// sheet layout) and the dialogs are built apart; this header is their seam.
// It stays free of Qt: the dialogs describe the printer, the run opens it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qm {

// A printer's two-sided settings: duplex (0 one side, 1 both sides by the
// printer), binding (0 book, 1 tablet) and the output code 0..3 (bit 0: the
// printer prints on the side facing up in the tray; bit 1: sheets come out
// face up). All zero unless two-sided printing was asked for.
struct TDuplexCode {
  std::uint8_t duplex = 0;
  std::uint8_t binding = 0;
  std::uint8_t output = 0;
  bool operator==(const TDuplexCode&) const = default;
};

// One range of the dialog's "Pages" box, as 0-based layout pages, inclusive.
// Repeated or overlapping ranges are kept as typed ("1-3, 2-4" prints 1..3
// then 2..4).
struct TPageRange {
  std::int32_t first = 0;
  std::int32_t last = 0;
  bool operator==(const TPageRange&) const = default;
};

enum class TPrintWhich : std::uint8_t { kAll = 0, kOdd = 1, kEven = 2 };

// The printer as chosen and set up in the dialog ("Properties..." may change
// paper and orientation). An empty printer name means printing to a PDF file.
struct TPrinterSetup {
  std::string printerName;
  std::string outputFile;          // the PDF written when printing to file
  std::int32_t paperWidthTw = 0;   // 0: each page's own paper
  std::int32_t paperHeightTw = 0;
  bool landscape = false;
};

// Everything the print dialog decided, for one run of the Print command.
struct TPrintChoice {
  TPrinterSetup printer;
  bool selectionOnly = false;
  std::vector<TPageRange> ranges;  // empty: all pages before the envelopes
  TPrintWhich which = TPrintWhich::kAll;
  bool reverse = false;
  std::int32_t copies = 1;         // 1..9999
  std::int32_t copiesTyped = 1;    // what the copies box showed (wizard sheet counts)
  bool collate = true;
  bool twoSided = false;
  bool booklet = false;
  bool cutLines = true;
  std::int32_t bookletSize = 2147483647;
  std::int32_t pagesPerSheetIndex = 0;   // 0..5: 1, 2, 4, 6, 8, 16 pages per side
  std::int32_t actualPaperIndex = -1;    // the paper table entry loaded, -1 for none
  TDuplexCode duplex;
};

// What the run tells the dialog before it is shown.
struct TPrintDialogRequest {
  std::int32_t pageCount = 0;          // pages before the envelopes
  bool hasSelection = false;
  bool pressOkAtOnce = false;          // the "npd" command-line switch
  std::string preferredPrinter;        // the "pt" printer, or the last one used
  std::int32_t envelopePageCount = 0;  // pages after them; the "Pages" box may name them
  std::int32_t currentPage = -1;       // the caret's page, 0-based; -1 on an envelope page
  // The first section's paper in twips, for the question whether the tray
  // holds it when printing two-sided; 0 when unknown.
  std::int32_t pageWidth = 0;
  std::int32_t pageHeight = 0;
};

// The dialogs the printing run needs; installed once by the program, and an
// error to use when missing.
class IPrintDialogs {
 public:
  virtual ~IPrintDialogs() = default;
  // The print dialog; nullopt when the user cancelled.
  virtual std::optional<TPrintChoice> AskPrintChoice(const TPrintDialogRequest& request) = 0;
  // The manual two-sided wizard for pass 0 (first) or 1 (second); true on OK.
  virtual bool ConfirmTwoSidedPass(const std::string& printerName, std::int32_t sheets,
                                   std::int32_t pass, TDuplexCode code) = 0;
};

// Installed once by the program's dialogs; printing without them throws.
void InstallPrintDialogs(std::unique_ptr<IPrintDialogs> dialogs);
bool PrintDialogsInstalled();
IPrintDialogs& PrintDialogs();

}  // namespace qm
