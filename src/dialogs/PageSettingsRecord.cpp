/*
 * Builds the page setup a dialog edits when the selected sections may disagree, and applies paper,
 * orientation and printer-limit changes to it. MergedPageSetup marks each listed field that
 * differs with kUndefined or kUndefined8, and the record's methods test for those marks before
 * they compare or swap measures. The printer's limits come through a replaceable query kept in the
 * program state. OutsidePrintable and RaiseToPrintable share one comparison, so raising and then
 * checking with the same limits finds nothing left to raise.
 */
#include "dialogs/PageSettingsRecord.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/PaperSizes.h"
#include "core/ProgramState.h"
#include "document/Document.h"
#include "document/Sections.h"
#include "layout/Boxes.h"
#include "layout/Pagination.h"
#include "layout/SelectionState.h"
#include "ui/commands/SelectionFacts.h"

namespace qm {

namespace {

// Only landscape == 1 is passed on as landscape, so a mixed orientation is asked about as
// portrait.
std::optional<TPrinterMargins> DefaultPrinterMargins(const TPageParams& page) {
  if (!PrintersInstalled() || Printers().DefaultName().empty()) return std::nullopt;
  return DefaultPrinterMinMargins(page.pageWidth, page.pageHeight, page.landscape == 1);
}

// The query starts out as the default printer's, so nothing has to be installed before the first
// use.
struct TPrinterMarginsState {
  TPrinterMarginsQuery query = DefaultPrinterMargins;
};

TPrinterMarginsState& PrinterMarginsState() { return ProgramState().Part<TPrinterMarginsState>(); }

// Once a field is mixed it stays mixed: widths 12240, 15840, 12240 give kUndefined at the second
// section, and the third differs from that mark and sets it again.
template <class T>
void MergePageField(T& merged, T other, T mixed) {
  if (merged != other) merged = mixed;
}

// A mixed margin is never too small; without the test its marker value would be compared as if it
// were a length.
bool BelowLeast(std::int32_t margin, std::int32_t least) {
  return IsDefined(margin) && margin < least;
}

}  // namespace

TPrinterMarginsQuery SetPrinterMarginsQuery(TPrinterMarginsQuery query) {
  return std::exchange(PrinterMarginsState().query, std::move(query));
}

std::optional<TPrinterMargins> GetPrinterMinMargins(const TPageParams& page) {
  const TPrinterMarginsQuery& query = PrinterMarginsState().query;
  if (!query || !IsDefined(page.pageWidth) || !IsDefined(page.pageHeight)) return std::nullopt;
  return query(page);
}

TPageParams MergedPageSetup(TDoc& document) {
  document.UpdateSectionBounds();
  TPageParams merged = document.PageSetupSectionOf(FirstSelectedParagraph(document)).pageSetup;
  if (!HasSelection(document)) return merged;
  for (TSection* section : document.SectionsOfFragment(&document.Selection, {})) {
    const TPageParams& other = document.PageSetupSectionOf(section->firstPar).pageSetup;
    // The 32-bit and 8-bit fields need separate lists because their types and their undefined
    // marks differ. A field in neither list keeps the first section's value, so a new page field
    // has to be added here to be merged.
    for (auto field : {&TPageParams::pageWidth, &TPageParams::pageHeight, &TPageParams::leftMargin,
                       &TPageParams::rightMargin, &TPageParams::topMargin,
                       &TPageParams::bottomMargin, &TPageParams::headerDistance,
                       &TPageParams::footerDistance, &TPageParams::lineNumberCountBy,
                       &TPageParams::lineNumberDistance, &TPageParams::lineNumberStart}) {
      MergePageField(merged.*field, other.*field, kUndefined);
    }
    for (auto field : {&TPageParams::landscape, &TPageParams::mirrorMargins,
                       &TPageParams::facingPages, &TPageParams::titlePage,
                       &TPageParams::suppressEndnotes, &TPageParams::lineNumberRestart}) {
      MergePageField(merged.*field, other.*field, kUndefined8);
    }
  }
  return merged;
}

bool PagesShowHeadersOrFooters(TDoc& document) {
  // Without a layout there are no pages to look at, and the answer is no.
  if (!document.LayoutState) return false;
  const auto& pages = Pages(document);
  return std::any_of(pages.begin(), pages.end(),
                     [](const TPage* page) { return page->HeaderField || page->FooterField; });
}

int TPageSettingsRecord::PaperRow() const {
  if (!IsDefined(page.pageWidth) || !IsDefined(page.pageHeight)) return -1;
  return PaperSizeIndex(page.pageWidth, page.pageHeight);
}

void TPageSettingsRecord::ChoosePaper(int row) {
  if (row < 0 || row >= kCustomPaperRow) return;
  const TPaperSize& paper = kPaperSizes[static_cast<std::size_t>(row)];
  if (page.landscape == kUndefined8) page.landscape = paper.height < paper.width ? 1 : 0;
  page.pageWidth = paper.width;
  page.pageHeight = paper.height;
  // Listed sides are exchanged for landscape: a 12240 by 15840 paper is stored as 15840 by 12240.
  if (page.landscape == 1) std::swap(page.pageWidth, page.pageHeight);
}

void TPageSettingsRecord::ChooseOrientation(std::int8_t landscape) {
  const bool sized = IsDefined(page.pageWidth) && IsDefined(page.pageHeight);
  // Sides are swapped only when they agree with the stored orientation and the new one differs. A
  // page of 15840 by 12240 marked portrait already lies right for landscape, so only the field
  // changes; square pages are never swapped.
  if (sized && ((page.landscape == 0 && page.pageWidth < page.pageHeight) ||
                (page.landscape == 1 && page.pageHeight < page.pageWidth))) {
    if (landscape != page.landscape) std::swap(page.pageWidth, page.pageHeight);
  }
  page.landscape = landscape;
}

bool TPageSettingsRecord::OutsidePrintable(const TPrinterMargins& least,
                                           bool headersShown) const {
  return BelowLeast(page.leftMargin, least.left) || BelowLeast(page.topMargin, least.top) ||
         BelowLeast(page.rightMargin, least.right) ||
         BelowLeast(page.bottomMargin, least.bottom) ||
         (headersShown && (BelowLeast(page.headerDistance, least.top) ||
                           BelowLeast(page.footerDistance, least.bottom)));
}

// Mixed margins stay mixed, since BelowLeast is false for them.
void TPageSettingsRecord::RaiseToPrintable(const TPrinterMargins& least, bool headersShown) {
  const auto raise = [](std::int32_t& margin, std::int32_t to) {
    if (BelowLeast(margin, to)) margin = to;
  };
  raise(page.leftMargin, least.left);
  raise(page.topMargin, least.top);
  raise(page.rightMargin, least.right);
  raise(page.bottomMargin, least.bottom);
  if (headersShown) {
    raise(page.headerDistance, least.top);
    raise(page.footerDistance, least.bottom);
  }
}

}  // namespace qm
