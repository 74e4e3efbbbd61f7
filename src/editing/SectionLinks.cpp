#include "editing/SectionLinks.h"

#include <array>

#include "core/Errors.h"
#include "core/UserInterface.h"
#include "document/Fields.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "editing/CommandDispatcher.h"
#include "editing/HeaderFooterEditing.h"
#include "editing/SameAsPrevious.h"
#include "editing/SectionWorkers.h"
#include "editing/SectionsReport.h"
#include "editing/StyleImport.h"
#include "layout/Boxes.h"
#include "layout/CaretAndScroll.h"
#include "layout/Pagination.h"
#include "layout/ViewModes.h"

namespace qm {

namespace {

TSection& LinkedSection(TDoc& document, int place) {
  document.UpdateSectionBounds();
  Check(place >= 0 && place < static_cast<int>(document.SectionsByStart.size()),
        "a section link beyond the document's sections");
  return *document.SectionsByStart[static_cast<std::size_t>(place)];
}

std::string LinkedSectionNumber(int place) { return std::to_string(place + 1); }

bool AskAboutPages(const std::string& text) {
  return UserInterface().MessageBox(text, TMsgKind::kConfirmation, kBtnYes | kBtnNo) == kResultYes;
}

void ExplainHeaderFooter(const std::string& text) {
  UserInterface().MessageBox(text, TMsgKind::kInformation, kBtnOK);
}

void LeaveEditedHeaderFooter(TDoc& document) {
  if (document.EditedHeaderFooter) ToggleHeaderFooter(document, nullptr, 0, nullptr);
}

// One step of section formatting that leaves caret and selection where
// they were.
template <class Change>
void SectionHeadersStep(TDoc& document, Change change) {
  const TDocPos caret = document.Caret;
  TCompoundFragment selection;
  selection.Assign(document.Selection);
  document.BeginEdit();
  auto operation = document.BeginOperation(kOpFormatSections);
  change();
  document.EndOperation();
  if (operation->Changed() && document.ForEditing()) {
    document.Caret = caret;
    document.Selection.Assign(selection);
    document.SavePostSelection();
    document.UpdateAfterOperation();
    document.CommitOperation(std::move(operation));
  }
  document.EndEdit();
}

// The slot's own object made for the section (an empty one, or a copy of the
// one it inherits), with the first section given every object it lacks, as
// one step; the new object.
TField* CreateSectionHeaderFooter(TDoc& document, int place, int slot, bool copy) {
  TSection& section = LinkedSection(document, place);
  const int inherited = InheritedHeaderFooterPlace(document, place, slot);
  TField* made = nullptr;
  SectionHeadersStep(document, [&] {
    ImportHeaderFooterStyles(document);
    if (copy && inherited >= 0) {
      made = CopyHeaderFooterInto(document, section, slot,
                                  *LinkedSection(document, inherited).HeaderFooter(slot));
    } else {
      made = NewHeaderFooterObject(document, slot);
      auto headers = section.headersFooters;
      headers[static_cast<std::size_t>(slot)] = made;
      ChangeSectHeaders(document, section, headers);
    }
    TSection& first = LinkedSection(document, 0);
    auto headers = first.headersFooters;
    for (int k = kHeaderFooterSlots - 1; k >= 0; --k) {
      if (!headers[static_cast<std::size_t>(k)])
        headers[static_cast<std::size_t>(k)] = NewHeaderFooterObject(document, k);
    }
    ChangeSectHeaders(document, first, headers);
  });
  return made;
}

void DeleteSectionHeaderFooter(TDoc& document, int place, int slot) {
  TSection& section = LinkedSection(document, place);
  if (!section.HeaderFooter(slot)) return;
  SectionHeadersStep(document, [&] { RemoveHeaderFooter(document, section, slot); });
}

// The option a first-page or even-page object needs, switched on when the
// user agrees; false when it stays off.
bool PagesOfSlotOffered(TDoc& document, int place, int slot) {
  const TPageParams& page = LinkedSection(document, place).pageSetup;
  if ((slot == kFirstHeader || slot == kFirstFooter) && !page.titlePage) {
    if (!AskAboutPages(
            "You need to activate \"Different header and footer on the first page of Section " +
            LinkedSectionNumber(place) + "\" before a First Page " + HeaderFooterWord(slot) +
            " can be created.\r\rWould you like Quilmere to activate this option for you?"))
      return false;
    FlipSectionPageFlag(document, place, kSectionsLinkFirstPage);
  }
  if ((slot == kEvenHeader || slot == kEvenFooter) && !page.facingPages) {
    if (!AskAboutPages(
            "You need to activate \"All the document sections have different headers/footers "
            "on odd and even pages\" before specific headers or footers can be created for odd "
            "or even pages.\r\rWould you like Quilmere to activate this option for you?"))
      return false;
    FlipSectionPageFlag(document, place, kSectionsLinkOddEven);
  }
  return true;
}

}  // namespace

TDocRange WholeSectionRange(TDoc& document, const TSection& section) {
  return {MakeParStartPos(section.firstPar), ParEndPos(document, section.lastPar)};
}

void ApplyPageSetupToSection(TDoc& document, int place, const TPageParams& page) {
  const TDocRange range = WholeSectionRange(document, LinkedSection(document, place));
  TSectionFormatting formatting;
  formatting.what = kApplyPageSetup;
  formatting.pageSetup = page;
  ApplySectionFormat(document, kScopeThisSection, &range, formatting);
}

void FlipSectionPageFlag(TDoc& document, int place, std::int32_t link) {
  const TPageParams& current = LinkedSection(document, place).pageSetup;
  TPageParams change;
  ClearPageParams(change);
  switch (link) {
    case kSectionsLinkMirror:
      change.mirrorMargins = current.mirrorMargins ? 0 : 1;
      break;
    case kSectionsLinkSuppressEndnotes:
      change.suppressEndnotes = current.suppressEndnotes ? 0 : 1;
      break;
    case kSectionsLinkFirstPage:
      change.titlePage = current.titlePage ? 0 : 1;
      break;
    case kSectionsLinkOddEven:
      change.facingPages = current.facingPages ? 0 : 1;
      break;
    default:
      Check(false, "a page flag link of no page flag");
      return;
  }
  ApplyPageSetupToSection(document, place, change);
}

void FlipNoteSeparator(TDoc& document, std::int32_t link) {
  const std::uint8_t bit = link == kSectionsLinkFootnoteSeparators ? 1 : 2;
  PerformCommand(document, dcNoteSeparator, nullptr, document.NoteSeparators ^ bit);
}

std::int32_t FirstPageShowing(TDoc& document, const TField& object) {
  CompletePagination(document);
  const auto& pages = Pages(document);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (pages[i]->HeaderField == &object || pages[i]->FooterField == &object)
      return static_cast<std::int32_t>(i);
  }
  return kNone;
}

std::string UncreatableHeaderMessage(int slot, int place) {
  return std::string("This ") + HeaderFooterWord(slot) +
         " cannot be created because currently no page of the required type belongs to "
         "Section " +
         LinkedSectionNumber(place) + ".\rPlease create the required page type for Section " +
         LinkedSectionNumber(place) + ", and try again.";
}

std::string UnusedHeaderMessage(int slot, int place) {
  const std::string word = HeaderFooterWord(slot);
  return "Currently, none of the document pages use this " + word +
         ". Accordingly, it cannot be viewed or edited in the document window.\r\rTo view or "
         "edit this " +
         word +
         " in the document window, please create the appropriate pages "
         "for Section " +
         LinkedSectionNumber(place) +
         ", and try again. You might also need to adjust the settings at the bottom of the "
         "\"Section properties\" box.";
}

void RunHeaderFooterLink(TDoc& document, int place, int slot, int action) {
  SetLayoutMode(document, 0);
  if (action == kHeaderFooterDelete) {
    LeaveEditedHeaderFooter(document);
    DeleteSectionHeaderFooter(document, place, slot);
    return;
  }
  const bool create = action == kHeaderFooterCreate || action == kHeaderFooterCreateOwn;
  if (create && !PagesOfSlotOffered(document, place, slot)) return;
  TField* object = LinkedSection(document, place).HeaderFooter(slot);
  if (document.EditedHeaderFooter) {
    if (action == kHeaderFooterView && document.EditedHeaderFooter == object) {
      ScrollToHeaderFooter(document);
      return;
    }
    LeaveEditedHeaderFooter(document);
  }
  bool made = false;
  if (create && !object) {
    const std::uint32_t before = document.LastOperationId();
    object = CreateSectionHeaderFooter(document, place, slot, action == kHeaderFooterCreateOwn);
    made = document.LastOperationId() != before;
  }
  if (!object) return;
  const std::int32_t page = FirstPageShowing(document, *object);
  if (page != kNone) {
    EnterHeaderFooter(document, object, page);
    return;
  }
  if (create) {
    if (made) {
      document.Undo();
      document.ClearRedoTail();
    }
    ExplainHeaderFooter(UncreatableHeaderMessage(slot, place));
    return;
  }
  // There is no preview window to show an unused header or footer in: the
  // explanation is all the user gets.
  ExplainHeaderFooter(UnusedHeaderMessage(slot, place));
}

}  // namespace qm
