// What the Page Settings dialog edits, without its widgets: one page setup
// record whose fields may be mixed (the sections being edited differ), the
// paper list's choice, the orientation buttons, and the check of the
// margins against what the default printer can print.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "core/Formats.h"
#include "output/print/Printers.h"

namespace qm {

class TDoc;

// How the printer's least margins are found; empty: no printer, no check.
using TPrinterMarginsQuery = std::function<std::optional<TPrinterMargins>(const TPageParams&)>;
// Replaces the query (tests inject theirs) and returns the one before.
TPrinterMarginsQuery SetPrinterMarginsQuery(TPrinterMarginsQuery query);
// The default printer's least margins for the page's paper; none without a
// printer.
std::optional<TPrinterMargins> GetPrinterMinMargins(const TPageParams& page);

// The page setup of the first selected paragraph's section; with a
// selection, every field in which the sections it touches differ is mixed.
TPageParams MergedPageSetup(TDoc& document);

// Whether any laid-out page of the document shows a header or a footer.
bool PagesShowHeadersOrFooters(TDoc& document);

struct TPageSettingsRecord {
  TPageParams page{};

  // The row of the paper list: 0..35 a listed paper (either orientation),
  // kCustomPaperRow for none, -1 while the width or height is mixed.
  int PaperRow() const;
  // A listed paper (0..35) takes the orientation's sides; a mixed
  // orientation becomes the paper's own.
  void ChoosePaper(int row);
  // Exchanges the sides when they do not lie as the orientation says; from
  // a mixed orientation only the field is set.
  void ChooseOrientation(std::int8_t landscape);
  // A defined margin below the printer's least on its side; the header and
  // footer distances count too when pages show headers or footers.
  bool OutsidePrintable(const TPrinterMargins& least, bool headersShown) const;
  // Raises each such margin to the printer's least.
  void RaiseToPrintable(const TPrinterMargins& least, bool headersShown);
};

}  // namespace qm
