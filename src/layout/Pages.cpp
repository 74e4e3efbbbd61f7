// Headers and footers of a page, page setup lookups and the header/footer
// labels.
#include "layout/Pages.h"

#include <algorithm>
#include <vector>

#include "core/Errors.h"
#include "core/TextLocalization.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "layout/BoxFiller.h"
#include "layout/BoxPainting.h"
#include "layout/Boxes.h"
#include "layout/Pagination.h"
#include "layout/ShapePlacement.h"

namespace qm {
namespace {

std::size_t IndexOfSection(TDoc& doc, const TSection& section) {
  doc.UpdateSectionBounds();
  const auto& sorted = doc.SectionsByStart;
  auto at = std::find(sorted.begin(), sorted.end(), &section);
  Check(at != sorted.end(), "the section is not the document's");
  return static_cast<std::size_t>(at - sorted.begin());
}

// The section whose header or footer of the kind the page shows: the page's
// section or the nearest earlier one that has one.
TField* HeaderFooterOfKind(TDoc& doc, const TSection& section, int kind) {
  const auto& sorted = doc.SectionsByStart;
  for (std::size_t i = IndexOfSection(doc, section) + 1; i-- > 0;) {
    if (TField* field = sorted[i]->HeaderFooter(kind)) return field;
  }
  return nullptr;
}

// The section at the place where the page's text begins.
TSection& SectionWherePageBegins(TDoc& doc) {
  doc.UpdateSectionBounds();
  const TLine* last = LastMainLine(doc);
  if (!last) return *doc.SectionsByStart.front();
  std::int32_t paragraph = last->paragraph->Index();
  if (last->index == last->paragraph->LineCount() - 1) {
    paragraph = std::min(paragraph + 1, doc.StoryEnd(kStoryMain));
  }
  return doc.SectionOfPar(paragraph);
}

// The section of the page's first line of text or notes; the page's own
// section for a page without one.
TSection& SectionOfPageText(const TPage& page) {
  const TLine* first = page.FirstLine(kFlowStories);
  return first ? page.Doc->SectionOfPar(first->paragraph->Index()) : *page.Section;
}

// Gives the page to every listed section holding the paragraph of the first
// line of a main-text box.
void SpreadPageOverSections(const TBox& box, std::int32_t page,
                            const std::vector<TSection*>& sections) {
  if (box.Story == kStoryMain && !box.Lines.empty()) {
    const std::int32_t paragraph = box.Lines.front()->paragraph->Index();
    for (TSection* section : sections) {
      if (paragraph < section->firstPar || paragraph > section->lastPar) continue;
      section->firstPage = std::min(section->firstPage, page);
      section->lastPage = std::max(section->lastPage, page);
    }
    return;
  }
  for (const TBox* child : box.Children) SpreadPageOverSections(*child, page, sections);
}

// The page fields of a header or footer show this page's values while it is
// laid out; rewriting them must not mark the pages for a new layout.
void EvaluateFieldsForPage(TPage& page, TField& headerFooter) {
  const THeaderFooterFieldUpdate& update = HeaderFooterFieldUpdate();
  if (!update) return;
  TFlagScope noRelayout(*page.Doc, kFlagNoRelayoutMarks);
  update(*page.Doc, headerFooter, page);
}

}  // namespace

void ComputeSectionPageRanges(TDoc& document, TSection* section) {
  document.UpdateSectionBounds();
  std::vector<TSection*> sections;
  if (section) {
    sections.push_back(section);
  } else {
    for (const auto& each : document.Sections) sections.push_back(each.get());
  }
  for (TSection* each : sections) {
    each->firstPage = 0x7FFFFFFF;
    each->lastPage = kNone;
  }
  const auto& pages = Pages(document);
  for (auto page = pages.rbegin(); page != pages.rend(); ++page) {
    SpreadPageOverSections(**page, (*page)->PageIndex, sections);
  }
}

std::int32_t EditedFooterOffset(TDoc& document) {
  const TField* edited = document.EditedHeaderFooter;
  const std::int32_t index = document.EditedPage;
  if (!edited || index < 0 || index >= PageCount(document)) return 0;
  const TPage& page = *Pages(document)[static_cast<std::size_t>(index)];
  if (edited != page.FooterField || !page.FooterBox || page.FooterBox->Children.empty()) return 0;
  const TBox& first = *page.FooterBox->Children.front();
  return page.FooterBox->Bounds.top + first.Bounds.top -
         (page.Height() - page.Section->pageSetup.bottomMargin);
}

const TPageParams& PageSetupOfPar(TDoc& document, std::int32_t paragraph) {
  return document.PageSetupSectionOf(paragraph).pageSetup;
}

std::int32_t TextWidthOf(const TPageParams& pageSetup) {
  return pageSetup.pageWidth - pageSetup.leftMargin - pageSetup.rightMargin;
}

std::pair<std::int32_t, std::int32_t> SideMarginsOf(const TPageParams& pageSetup,
                                                    std::int32_t pageIndex) {
  if (pageSetup.mirrorMargins > 0 && pageIndex % 2 == 1) {
    return {pageSetup.rightMargin, pageSetup.leftMargin};
  }
  return {pageSetup.leftMargin, pageSetup.rightMargin};
}

namespace {

// Lays a header or footer out in its area. With floating shapes in the
// document the area is laid out again after each shape newly placed, so
// that its text wraps around it; the page's other shapes are set aside
// meanwhile (a header's text wraps around its own shapes alone) and
// returned: the page's list holds the shapes placed here.
std::vector<TShape*> LayoutWithOwnShapes(TPage& page, TBox& area, const TDocRange& range) {
  if (page.Doc->Shapes.empty()) {
    TDocRange rest = range;
    LayoutRange(area, rest);
    return {};
  }
  std::vector<TShape*> aside;
  aside.swap(page.Shapes);
  const bool restoring = page.Has(kBoxRestoring);
  page.Flags |= kBoxRestoring;
  page.SaveCheckpoint();
  for (;;) {
    TDocRange rest = range;
    if (!(LayoutRange(area, rest) & kFillShapePlaced)) break;
    page.RestoreCheckpoint();
  }
  page.DropCheckpoint();
  if (!restoring) page.Flags &= ~static_cast<std::uint32_t>(kBoxRestoring);
  return aside;
}

}  // namespace

void PlaceHeadersAndFooters(TPage& page) {
  TDoc& doc = *page.Doc;
  TSection& section = SectionWherePageBegins(doc);
  const TPageParams& setup = doc.PageSetupSectionOf(section.firstPar).pageSetup;
  const TPar& firstPar = doc.Par(section.firstPar);
  const bool firstPlaced = firstPar.LineCount() > 0 && firstPar.lines.front()->box != nullptr;
  int header = kDefaultHeader;
  int footer = kDefaultFooter;
  if (setup.titlePage > 0 && !firstPlaced) {
    header = kFirstHeader;
    footer = kFirstFooter;
  } else if (setup.facingPages > 0 && (page.PageIndex + 1) % 2 == 0) {
    header = kEvenHeader;
    footer = kEvenFooter;
  }
  PlaceHeaderFooter(page, header);
  PlaceHeaderFooter(page, footer);
  if (!page.Shapes.empty()) FinalizeBoundShapes(page);
}

void PlaceHeaderFooter(TPage& page, int kind) {
  Check(page.Section != nullptr, "a page without a section gets no header or footer");
  TDoc& doc = *page.Doc;
  TField* field = HeaderFooterOfKind(doc, SectionWherePageBegins(doc), kind);
  if (!field) return;
  const bool isFooter = kind == kEvenFooter || kind == kDefaultFooter || kind == kFirstFooter;
  const TPageParams& setup = page.Section->pageSetup;
  const auto [left, right] = SideMarginsOf(setup, page.PageIndex);

  TBox* area = page.AppendChild();
  area->Flags = isFooter ? kBoxArea | kBoxFooter : kBoxArea;
  area->Story = kStoryHeadersFooters;
  area->Margins.left = left;
  area->Margins.right = right;
  area->MaxHeight = (setup.pageHeight - setup.headerDistance - setup.footerDistance) / 3;
  const std::int32_t top = isFooter ? setup.pageHeight - setup.bottomMargin : setup.headerDistance;
  area->Bounds = {0, top, setup.pageWidth, top};

  EvaluateFieldsForPage(page, *field);
  std::vector<TShape*> shapes = LayoutWithOwnShapes(page, *area, field->Range());

  if (isFooter) {
    const std::int32_t lowest = setup.pageHeight - setup.footerDistance;
    area->Bounds.bottom = std::max(area->Bounds.bottom, lowest);
    area->StackChildrenBottom(true);
    const std::int32_t excess = area->Bounds.bottom - lowest;
    if (excess > 0) {
      area->Bounds.top -= excess;
      area->Bounds.bottom -= excess;
      for (TShape* shape : page.Shapes) {
        if (shape->cellBox) continue;  // it moves with its cell
        shape->placedRect.top -= excess;
        shape->placedRect.bottom -= excess;
      }
    }
    page.FooterField = field;
    page.FooterBox = area;
    page.Margins.bottom = setup.footerDistance;
  } else {
    area->Bounds.bottom = std::max(area->Bounds.bottom, setup.topMargin);
    area->StackChildrenTop();
    page.HeaderField = field;
    page.HeaderBox = area;
    page.Margins.top = setup.headerDistance;
  }
  area->MaxHeight = area->Height();
  FinalizeBoundShapes(page);
  // All pages share the header and footer paragraphs: the area keeps its
  // size, and its lines are laid out again for the page being painted.
  area->ReleaseChildren();
  shapes.insert(shapes.end(), page.Shapes.begin(), page.Shapes.end());
  page.Shapes = std::move(shapes);
}

void RelayoutHeaderFooter(TPage& page, TField* headerFooter) {
  ClearEditedHeaderFooter(page);
  TBox* area = headerFooter == page.HeaderField ? page.HeaderBox : page.FooterBox;
  if (!area || !headerFooter) return;
  EvaluateFieldsForPage(page, *headerFooter);
  area->ReleaseChildren();
  area->FillHeight = 0;
  std::vector<TShape*> shapes = LayoutWithOwnShapes(page, *area, headerFooter->Range());
  FinalizeBoundShapes(page);
  if (area->Has(kBoxFooter)) {
    area->StackChildrenBottom(true);
  } else {
    area->StackChildrenTop();
  }
  area->UpdateViewRects();
  // The page's shapes stay those of its pagination.
  if (!page.Doc->Shapes.empty()) page.Shapes = std::move(shapes);
}

void ClearEditedHeaderFooter(TPage& page) {
  const TField* edited = page.Doc->EditedHeaderFooter;
  if (!edited) return;
  if (edited == page.HeaderField && page.HeaderBox) page.HeaderBox->ReleaseChildren();
  if (edited == page.FooterField && page.FooterBox) page.FooterBox->ReleaseChildren();
}

std::int32_t TopMarginWithHeader(const TPage& page) {
  const std::int32_t margin = page.Section->pageSetup.topMargin;
  return page.HeaderBox ? std::max(margin, page.HeaderBox->Bounds.bottom) : margin;
}

std::int32_t BottomMarginWithFooter(const TPage& page) {
  const TPageParams& setup = page.Section->pageSetup;
  if (!page.FooterBox) return setup.bottomMargin;
  return std::max(setup.bottomMargin, setup.pageHeight - page.FooterBox->Bounds.top);
}

void FinalizeBoundShapes(TPage& page) {
  for (TShape* shape : page.Shapes) {
    if (!shape->cellBox) continue;
    // The box that holds the anchor now: a relayout may have made the
    // cell's line box again after the shape was bound.
    const TLine* anchor = AnchorLine(*shape);
    const TBox* box = anchor ? BoxOfLine(*anchor) : nullptr;
    if (box && box->Has(kBoxDropCap)) box = box->Parent;
    shape->cellBox = nullptr;
    if (!box || box->Page != &page) continue;
    const TBoxPoint origin = box->ClientToAncestorTwips({0, 0}, &page);
    TShapeRect& r = shape->placedRect;
    r = {r.left + origin.x, r.top + origin.y, r.right + origin.x, r.bottom + origin.y};
  }
}

std::int32_t FirstLineIndexOfPar(const TPage& page, std::int32_t paragraph) {
  TDoc& doc = *page.Doc;
  const TPar* par = &doc.Par(paragraph);
  std::int32_t smallest = 0x7FFFFFFF;
  for (const TLine* line : page.CollectLines(StoryBit(doc.StoryOfPar(paragraph)))) {
    if (line->paragraph == par) smallest = std::min(smallest, line->index);
  }
  return smallest;
}

std::string HeaderFooterLabel(TPage& page, bool footer) {
  TDoc& doc = *page.Doc;
  const TLine* first = page.FirstLine(kFlowStories);
  TSection& section = SectionOfPageText(page);
  const TPageParams& setup = doc.PageSetupSectionOf(section.firstPar).pageSetup;
  TUiText text = footer ? kTxtLabelFooter : kTxtLabelHeader;
  const bool sectionStart =
      first && first->index == 0 && first->paragraph->Index() == section.firstPar;
  if (setup.titlePage > 0 && sectionStart) {
    text = footer ? kTxtLabelFirstPageFooter : kTxtLabelFirstPageHeader;
  } else if (setup.facingPages > 0) {
    const bool odd = (page.PageIndex + 1) % 2 == 1;
    if (footer) {
      text = odd ? kTxtLabelOddPageFooter : kTxtLabelEvenPageFooter;
    } else {
      text = odd ? kTxtLabelOddPageHeader : kTxtLabelEvenPageHeader;
    }
  }
  const std::string& label = UiText(text);
  if (doc.Sections.size() < 2) return label;
  // Built on the heap: a stack array of mixed arguments trips a false
  // uninitialised-use warning in optimised sanitizer builds.
  std::vector<TFormatArg> arguments;
  arguments.reserve(2);
  arguments.emplace_back(section.ordinal + 1);
  arguments.emplace_back(label);
  return FormatUiTextArgs(kTxtLabelSectionN, arguments);
}

bool ShowsInheritedHeaderFooter(TPage& page, bool footer) {
  const TField* field = footer ? page.FooterField : page.HeaderField;
  if (!field) return false;
  const TSection& section = SectionOfPageText(page);
  for (int slot = 0; slot < kHeaderFooterSlots; ++slot) {
    if (section.HeaderFooter(slot) == field) return false;
  }
  return true;
}

}  // namespace qm
