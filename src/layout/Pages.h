// Page-level layout: the header and footer of a page placed while it is
// paginated and laid out again while one is edited, the margins they push,
// the page setup that applies to a paragraph, shapes bound to boxes, and the
// labels shown around an edited header or footer.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace qm {

class TDoc;
class TField;
class TPage;
class TSection;
struct TPageParams;

// The page setup of the section that governs the paragraph
// (TDoc::PageSetupSectionOf).
const TPageParams& PageSetupOfPar(TDoc& document, std::int32_t paragraph);
// The page width less the two side margins.
std::int32_t TextWidthOf(const TPageParams& pageSetup);
// The left and right margins of a page; swapped on pages of odd index when
// the margins are mirrored.
std::pair<std::int32_t, std::int32_t> SideMarginsOf(const TPageParams& pageSetup,
                                                    std::int32_t pageIndex);

// Header/footer kinds: the slot of a section's header/footer objects.
void PlaceHeadersAndFooters(TPage& page);
void PlaceHeaderFooter(TPage& page, int kind);
// Lays the header or footer object shown on the page out again on it.
void RelayoutHeaderFooter(TPage& page, TField* headerFooter);
void ClearEditedHeaderFooter(TPage& page);
std::int32_t TopMarginWithHeader(const TPage& page);
std::int32_t BottomMarginWithFooter(const TPage& page);
// Shapes bound to a box while a cell was laid out get page coordinates.
void FinalizeBoundShapes(TPage& page);
// The smallest line index of the paragraph among the page's lines;
// 0x7FFFFFFF when the page holds none.
std::int32_t FirstLineIndexOfPar(const TPage& page, std::int32_t paragraph);

// The first and last laid-out page that shows main text of the section (of
// every section when none is given): each section's FirstPage and LastPage,
// 0x7FFFFFFF and 0x80000000 for a section no page shows.
void ComputeSectionPageRanges(TDoc& document, TSection* section);
// While a footer is edited: where its first line box stands below the top
// of the page's bottom margin (twips, for the caret's line-by-line moves);
// 0 for a header or a footer without lines.
std::int32_t EditedFooterOffset(TDoc& document);

// The label drawn beside the header (or footer) area of the page while a
// header or footer is edited, and whether "Same as Previous" goes with it.
std::string HeaderFooterLabel(TPage& page, bool footer);
bool ShowsInheritedHeaderFooter(TPage& page, bool footer);

}  // namespace qm
