/*
 * Moves header and footer editing to another page, or between the header and footer of one page.
 * Both entry points start from the page being edited, tell which kind is open by comparing field
 * pointers, and enter the new field while a state flag names the kind being switched to. When
 * nothing is being edited, they leave the document as it is.
 */
#include "ui/commands/ViewHeaderFooter.h"

#include <vector>

#include "document/Document.h"
#include "document/Sections.h"
#include "document/StateFlags.h"
#include "editing/HeaderFooterEditing.h"
#include "layout/Boxes.h"
#include "layout/Pagination.h"

namespace qm {

namespace {

// Null also covers a page number outside the current page list, so callers need only this one
// check before using the page.
TPage* EditedPageOf(TDoc& document) {
  if (!document.EditedHeaderFooter || document.EditedPage == kNone) return nullptr;
  std::vector<TPage*>& pages = Pages(document);
  if (document.EditedPage < 0 || document.EditedPage >= static_cast<std::int32_t>(pages.size()))
    return nullptr;
  return pages[static_cast<std::size_t>(document.EditedPage)];
}

// The page's place counted from the first page of its section.
std::int32_t IndexInSection(const std::vector<TPage*>& pages, std::int32_t page) {
  // Walks back while the section pointer stays the same: page 7 of a section that starts at page 5
  // gives 2.
  std::int32_t first = page;
  while (first > 0 && pages[static_cast<std::size_t>(first - 1)]->Section ==
                          pages[static_cast<std::size_t>(page)]->Section)
    --first;
  return page - first;
}

void EnterWithFlag(TDoc& document, TField* object, std::int32_t page, bool footer) {
  document.PushFlag(footer ? kFlagSwitchingToFooter : kFlagSwitchingToHeader);
  EnterHeaderFooter(document, object, page);
  document.PopFlag();
}

}  // namespace

bool StepHeaderFooter(TDoc& document, bool forward) {
  const TPage* start = EditedPageOf(document);
  if (!start) return false;
  const bool footer = start->HeaderField != document.EditedHeaderFooter;
  // Must come before the count is taken, or a forward search would end at the last page laid out
  // so far.
  if (forward) CompletePagination(document);
  const std::vector<TPage*>& pages = Pages(document);
  const auto count = static_cast<std::int32_t>(pages.size());
  for (std::int32_t index = document.EditedPage + (forward ? 1 : -1); index >= 0 && index < count;
       index += forward ? 1 : -1) {
    const TPage& page = *pages[static_cast<std::size_t>(index)];
    TField* object = footer ? page.FooterField : page.HeaderField;
    if (!object) continue;
    // The same object met in a different section still counts as a stop.
    if (page.Section == start->Section && object == document.EditedHeaderFooter) continue;
    const TPageParams& setup = page.Section->pageSetup;
    const std::int32_t ownPages = (setup.titlePage > 0 ? 1 : 0) + (setup.facingPages > 0 ? 1 : 0);
    // The index counts from 0: with both options set ownPages is 2, so indexes 0 to 2 pass and 3
    // is skipped.
    if (IndexInSection(pages, index) > ownPages) continue;
    EnterWithFlag(document, object, index, footer);
    return true;
  }
  return false;
}

void SwitchHeaderFooter(TDoc& document) {
  const TPage* page = EditedPageOf(document);
  if (!page) return;
  const bool toFooter = page->HeaderField == document.EditedHeaderFooter;
  TField* object = toFooter ? page->FooterField : page->HeaderField;
  if (object) EnterWithFlag(document, object, document.EditedPage, toFooter);
}

}  // namespace qm
