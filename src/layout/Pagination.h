// Pagination and relayout: the document's page list, filled page after page
// with headers and footers, section blocks, columns and notes, on demand and
// from a given page on; the in-place re-layout of one edited paragraph; the
// lookups of the visible pages and the small paragraph accessors.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "document/Document.h"
#include "layout/Boxes.h"

namespace qm {

class TTableBox;

// The layout's state of one document.
class TDocLayout final : public TLayoutState {
 public:
  TDocLayout() = default;
  ~TDocLayout() override;
  TDocLayout(const TDocLayout&) = delete;
  TDocLayout& operator=(const TDocLayout&) = delete;

  std::vector<TPage*> Pages;  // owned; a page's PageIndex is its place here
  // The number of pages that page-count fields show, set when pagination
  // completes; the view keeps a copy of its own in page layout view.
  std::int32_t FinishedPageCount = 0;
  std::int32_t ViewPageCount = 0;
  TTableBox* HandleTable = nullptr;  // the table whose handles are shown
  // The insert marker under the mouse (view pixels; kind 0 none) and
  // whether a border of the table is hovered, which hides its handles.
  std::uint8_t HoverMarkerKind = 0;
  TBoxRect HoverMarkerRect{};
  bool HoverBorder = false;
  // The edge a table drag moves, drawn across the view (view pixels;
  // empty while no drag runs).
  TBoxRect TableDragLine{};
  // The text width of the wrap-to-window view, twips; the view geometry sets
  // it (0: the page setup's text width).
  std::int32_t LayoutWidth = 0;

  std::int32_t PageOfLine(const TLine& line) const override;
  bool PageCarriesNotes(std::int32_t page) const override;
  TSection* PageSection(std::int32_t page) const override;
  std::int32_t PageCount() const override;
  // Knows the page of a paragraph whose lines a change already dropped (the
  // line placed last before it), of a header or footer paragraph (the first
  // page that shows its object) and of a note text (its reference's page).
  std::int32_t PageOfParForRelayout(TDoc& document, std::int32_t paragraph) override;
  // Breaks the paragraph into lines again in place when its lines keep their
  // number and heights (RelayoutPar).
  void RelayoutPar(TDoc& document, std::int32_t paragraph) override;
};

// The document's layout state, made on first use.
TDocLayout& LayoutOf(TDoc& document);
std::vector<TPage*>& Pages(TDoc& document);
std::int32_t PageCount(TDoc& document);

// Releases every page from min(first, page count) on and paginates until
// pagination completes or the page count exceeds `last`.
void Paginate(TDoc& document, std::int32_t first, std::int32_t last);
void CompletePagination(TDoc& document);
// Lays out pages, in growing batches, until the end of the paragraph has its
// line or pagination is complete.
void PaginateThroughPar(TDoc& document, std::int32_t paragraph);
// Releases every page to the pool.
void ClearPages(TDoc& document);
// Releases every paragraph's lines and destroys the pages.
void DiscardLayout(TDoc& document);
// Re-breaks an edited paragraph, in place when its lines keep their number
// and heights; otherwise marks the layout to be redone from its page.
void RelayoutPar(TDoc& document, std::int32_t paragraph);

// The page that holds the paragraph's first line; kNone when not placed.
std::int32_t PageOfPar(TDoc& document, std::int32_t paragraph);
// The last main-text line placed on the pages so far, or none.
TLine* LastMainLine(TDoc& document);
bool MainStoryPlaced(TDoc& document);

// A line's place in the page layout, kept while its paragraph is broken
// again in place.
struct TPaginatedLineInfo {
  TBox* Box = nullptr;
  std::int32_t Top = 0;
  std::uint16_t BoxIndex = 0;
  std::uint32_t Flags = 0;
  std::int32_t Height = 0;
  std::int32_t LineNumber = 0;

  static TPaginatedLineInfo Of(const TLine& line);
  // The new line takes the old line's place, its slot in the box included.
  void Restore(TLine& line) const;
};

// The rows of pages on the view canvas (from the view geometry).
struct TPageRowsView {
  std::span<const std::int32_t> RowTops;  // canvas pixels, one per row
  std::int32_t PagesAcross = 1;
  std::int32_t OriginY = 0;  // the canvas y at the window's top
  std::int32_t WindowHeight = 0;
  // Two pages across with the first page shown alone on the right.
  bool FirstPageOnRight = false;
};
std::int32_t GetFirstVisiblePage(const TPageRowsView& view);
std::int32_t GetLastVisiblePage(const TPageRowsView& view);
// The first page wholly in the window, else the one nearest to filling it;
// `pageRect` gives a page's canvas rectangle.
std::int32_t MostVisiblePage(const TPageRowsView& view,
                             const std::function<TBoxRect(std::int32_t)>& pageRect);

// Paragraph accessors.
std::int32_t GetParLength(const TDoc& document, std::int32_t paragraph);
char16_t GetChar(TDoc& document, std::int32_t paragraph, std::int32_t offset);
TLine* GetLine(TDoc& document, std::int32_t paragraph, std::int32_t line);

}  // namespace qm
