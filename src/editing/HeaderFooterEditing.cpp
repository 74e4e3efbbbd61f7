// Header and footer editing on the page, and page numbers in every section.
#include "editing/HeaderFooterEditing.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "core/AttrAccess.h"
#include "core/Errors.h"
#include "core/ProgramState.h"
#include "core/Styles.h"
#include "document/ContentStream.h"
#include "document/FieldPlaces.h"
#include "document/Fields.h"
#include "document/Operations.h"
#include "document/Paragraph.h"
#include "document/PostActions.h"
#include "document/Sections.h"
#include "document/StateFlags.h"
#include "document/Undo.h"
#include "editing/CommandDispatcher.h"
#include "editing/FormattingWorkers.h"
#include "editing/InsertDelete.h"
#include "editing/SectionWorkers.h"
#include "editing/StyleImport.h"
#include "layout/Boxes.h"
#include "layout/CaretAndScroll.h"
#include "layout/Pages.h"
#include "layout/Pagination.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "layout/ViewModes.h"

namespace qm {
namespace {

constexpr std::array<int, 3> kHeaderSlots{kDefaultHeader, kEvenHeader, kFirstHeader};
constexpr std::array<int, 3> kFooterSlots{kDefaultFooter, kEvenFooter, kFirstFooter};

bool IsHeaderSlot(int slot) {
  return slot == kEvenHeader || slot == kDefaultHeader || slot == kFirstHeader;
}

TPage* PageAt(TDoc& document, std::int32_t index) {
  // Callers may pass a page that is not laid out or no longer exists; they get null and must check
  // for it.
  auto& pages = Pages(document);
  if (index < 0 || index >= static_cast<std::int32_t>(pages.size())) return nullptr;
  return pages[static_cast<std::size_t>(index)];
}

std::int32_t CaretPage(TDoc& document) {
  // A copy, so that laying out up to the position fills in its page hint without touching the
  // document's caret.
  TDocPos caret = document.Caret;
  LayOutToPos(document, caret, false);
  return caret.pageHint;
}

// The first section gets every header and footer object it lacks, and the
// header and footer styles come in, as one undo step.
void CreateFirstSectionObjects(TDoc& document) {
  auto operation = document.BeginOperation(kOpHeaderFooter);
  const TDocPos caret = document.Caret;
  TCompoundFragment selection;
  selection.Assign(document.Selection);
  document.BeginEdit();
  ImportHeaderFooterStyles(document);
  document.UpdateSectionBounds();
  TSection& first = document.SectionOfPar(0);
  // Works on a copy of the slots; the section itself takes the new set through ChangeSectHeaders,
  // after the edit is closed.
  std::array<TField*, kHeaderFooterSlots> headers = first.headersFooters;
  bool created = false;
  // Each new object goes in at the start of the header and footer story, so counting down leaves
  // the lowest new slot first in the text.
  for (int slot = kHeaderFooterSlots - 1; slot >= 0; --slot) {
    auto& object = headers[static_cast<std::size_t>(slot)];
    if (object) continue;
    object = NewHeaderFooterObject(document, slot);
    created = true;
  }
  document.EndEdit();
  if (created) ChangeSectHeaders(document, first, headers);
  document.EndOperation();
  // With all objects and styles already there, the operation is dropped uncommitted and no undo
  // step appears. InsertPageNumbers relies on this when it compares operation ids.
  if (!operation->Changed()) return;
  document.Caret = caret;
  document.Selection.Assign(selection);
  document.SavePostSelection();
  document.PushFlag(kFlagNoScrollToCaret);
  document.UpdateAfterOperation();
  document.PopFlag();
  document.CommitOperation(std::move(operation));
}

THeaderFooterServices& MutableHeaderFooterServices() {
  return ProgramState().Part<THeaderFooterServices>();
}

void RestartSpellScan(TDoc& document) { UndoServices().restartSpellScan.Call(document); }

void LeaveHeaderFooter(TDoc& document, const TDocPos* caret) {
  document.PushFlag(kFlagSelectionRepaintHeld);
  Deselect(document);
  document.PopFlag();
  if (TPage* page = PageAt(document, document.EditedPage)) ClearEditedHeaderFooter(*page);
  document.EditedHeaderFooter = nullptr;
  RestartSpellScan(document);
  // This paragraph value means that no position was given; the caret saved on entering is then
  // used.
  if (caret && caret->paragraph != static_cast<std::int32_t>(0x80000000)) {
    document.CaretBeforeHeaderFooter = *caret;
  }
  TDocPos back = document.CaretBeforeHeaderFooter;
  // The text may have changed since the caret was saved, so it is clamped before use.
  ClampCaret(document, back);
  SetCaret(document, back, kCaretCollapseSelection);
  Repaint(document);
}

// Where a PAGE field starts the paragraph and reaches its last character.
bool HoldsOnlyAPageNumber(TDoc& document, std::int32_t paragraph) {
  const TPar& par = document.Par(paragraph);
  // A paragraph with nothing but its mark counts as well, so empty headers do not block page
  // numbers.
  if (par.length <= 1) return true;
  TContentWalker walker(par.content);
  for (TStreamItem item; walker.Next(item);) {
    // Characters before a PAGE field rule the paragraph out. Other field starts, such as the
    // header object's own mark, are passed over.
    if (item.IsCharacter()) return false;
    if (!item.isTag || item.code != kTagFieldStart) continue;
    const TField* field = ObjectFromRef<TField>(item.value);
    if (field && field->kind == kFieldField && field->fieldType == kFieldTypePage &&
        field->end.paragraph == paragraph && field->end.offset >= par.length - 1) {
      return true;
    }
  }
  return false;
}

template <class Visit>
void ForEachObjectOfSide(TDoc& document, const std::array<int, 3>& slots, Visit visit) {
  // Sections are visited from last to first, the slots in the order given; slots without an object
  // are skipped.
  for (auto it = document.SectionsByStart.rbegin(); it != document.SectionsByStart.rend(); ++it) {
    for (const int slot : slots) {
      if (TField* object = (*it)->HeaderFooter(slot)) visit(**it, slot, *object);
    }
  }
}

bool SideHoldsOnlyPageNumbers(TDoc& document, const std::array<int, 3>& slots) {
  // Stays true when the side has no objects at all. After the first failure the remaining objects
  // are visited but not examined.
  bool only = true;
  ForEachObjectOfSide(document, slots, [&](TSection&, int, TField& object) {
    for (std::int32_t p = object.start.paragraph; p <= object.end.paragraph && only; ++p) {
      only = HoldsOnlyAPageNumber(document, p);
    }
  });
  return only;
}

void EmptyObject(TDoc& document, const TField& object) {
  for (std::int32_t p = object.end.paragraph; p >= object.start.paragraph; --p) {
    // Keeps the paragraph mark: a length of 6 deletes offsets 0 to 5, a length of 1 nothing. A
    // header of three paragraphs therefore stays three empty paragraphs.
    const std::int32_t last = document.Par(p).length - 1;
    if (last > 0) DeleteRange(document, nullptr, MakePos(p, 0), MakePos(p, last), 0);
  }
}

// A PAGE field at the start of the object's range, its paragraphs aligned.
void InsertPageField(TDoc& document, TField& object, std::int32_t alignment) {
  // The object's paragraph numbers are read right after each refresh, because earlier insertions
  // may have moved the object.
  RefreshObjectPlaces(document);
  const std::int32_t p = object.start.paragraph;
  // The digit is the field's initial result; the field operation below then encloses exactly this
  // character, offsets 0 to 1.
  InsertText(document, u"1", MakePos(p, 0), 0);
  auto field = NewFieldOfType(kFieldTypePage);
  field->text = u"PAGE";
  // After the object's own start mark, around the number just typed.
  TSubOperation::Execute(
      NewInsDelFieldOperation(document, std::move(field), MakePos(p, 0), MakePos(p, 1), 1, 0));
  RefreshObjectPlaces(document);
  TParFormat change = AllUndefinedParFormat();
  SetAttr(change, kParAlignment, alignment);
  // Reaching the start of the last paragraph is enough to take in every paragraph of the object.
  // Only the alignment is defined in the change, so their other attributes stay.
  const TDocRange range{MakePos(object.start.paragraph, 0), MakePos(object.end.paragraph, 0)};
  FormatPars(document, nullptr, &range, change);
}

void InsertNumbersOfSection(TDoc& document, TSection& section,
                            const TPageNumberSettings& settings) {
  const bool footer = settings.position != 0;
  const int defaultSlot = footer ? kDefaultFooter : kDefaultHeader;
  const int evenSlot = footer ? kEvenFooter : kEvenHeader;
  const int firstSlot = footer ? kFirstFooter : kFirstHeader;
  auto insert = [&](int slot, std::int32_t alignment) {
    if (TField* object = section.HeaderFooter(slot)) InsertPageField(document, *object, alignment);
  };
  // Alignments 3 and 4 mirror the numbers: 4 gives the default slot 2 and the even slot 0. They
  // leave the first-page slot alone; the other alignments fill it when the first page shows a
  // number.
  switch (settings.alignment) {
    case 3:  // inside
      insert(defaultSlot, 0);
      insert(evenSlot, 2);
      break;
    case 4:  // outside
      insert(defaultSlot, 2);
      insert(evenSlot, 0);
      break;
    default:
      insert(defaultSlot, settings.alignment);
      insert(evenSlot, settings.alignment);
      if (settings.showOnFirstPage) insert(firstSlot, settings.alignment);
      break;
  }
}

// Closes a page-numbers step: the update with the caret kept where it is,
// then the commit.
void CloseStep(TDoc& document, std::unique_ptr<TOperation> operation, const TDocPos& caret,
               const TCompoundFragment& selection) {
  // The caret and selection must be in place before SavePostSelection records them as the state
  // after the step.
  document.Caret = caret;
  document.Selection.Assign(selection);
  document.SavePostSelection();
  document.PushFlag(kFlagNoScrollToCaret);
  // Done before EndOperation, while this operation can still be the current one.
  if (document.CurrentOperation == operation.get()) operation->SaveEditFieldAfter();
  document.EndOperation();
  document.UpdateAfterOperation();
  document.PopFlag();
  document.CommitOperation(std::move(operation));
}

}  // namespace

const THeaderFooterServices& HeaderFooterServices() { return MutableHeaderFooterServices(); }

void SetHeaderFooterServices(THeaderFooterServices services) {
  MutableHeaderFooterServices() = std::move(services);
}

void AddNavigationWindowCloser(std::function<void()> closer) {
  // The list lives as long as the program and nothing here removes an entry, so a closer must stay
  // callable after its window is gone.
  static std::vector<std::function<void()>> closers;
  closers.push_back(std::move(closer));
  // Installing the hook again on each call also brings it back after SetHeaderFooterServices has
  // replaced the whole set. The hook runs the closers in the order they were added.
  MutableHeaderFooterServices().closeNavigationWindows = [] {
    for (const auto& close : closers) close();
  };
}

TPageNumberSettings& PageNumberSettings() { return ProgramState().Part<TPageNumberSettings>(); }

const TPageParams& GetCaretPageSetup(TDoc& document) {
  return document.PageSetupSectionOf(document.Caret.paragraph).pageSetup;
}

void ToggleHeaderFooter(TDoc& document, TField* object, std::int32_t page, const TDocPos* caret) {
  // While something is edited the call only leaves, and `object` and `page` are ignored. To switch
  // straight from one header or footer to another, call EnterHeaderFooter.
  if (document.EditedHeaderFooter) {
    LeaveHeaderFooter(document, caret);
    return;
  }
  if (object && CaretPage(document) != page) {
    // Leaving returns to the page the header or footer was entered on.
    if (TPage* shown = PageAt(document, page)) {
      if (const TLine* line = shown->FirstLine(kFlowStories)) {
        document.PushFlag(kFlagNoScrollToCaret);
        SetCaret(document, MakePos(line->paragraph->Index(), line->firstChar),
                 kCaretCollapseSelection);
        document.PopFlag();
      }
    }
  }
  // Must follow the caret move above, since this is the position that LeaveHeaderFooter goes back
  // to.
  document.CaretBeforeHeaderFooter = document.Caret;
  if (ViewOf(document).PrintPreview) SetPrintPreview(document, false);
  SetLayoutMode(document, 0);
  if (ViewOptions().hideSpaceBetweenPages) {
    ViewOptions().hideSpaceBetweenPages = false;
    ResetLayout(document);
  }
  // Comes before entering: without an object given, EnterHeaderFooter takes the header of the
  // caret's page, which has to exist by then.
  CreateFirstSectionObjects(document);
  EnterHeaderFooter(document, object, page);
}

void EnterHeaderFooter(TDoc& document, TField* object, std::int32_t page) {
  const THeaderFooterServices& services = HeaderFooterServices();
  services.closeNavigationWindows.Call();
  // These two flags are released together by PopFlags(2) at the end, so an early return in between
  // would leave them set.
  document.PushFlag(kFlagSelectionRepaintHeld);
  document.PushFlag(kFlagPaintingSuspended);
  Deselect(document);
  services.forgetGoBackPosition.Call(document);
  // Reached with something still edited when switching sides, as InsertPageNumbers does; the old
  // page's edited state is cleared before EditedPage changes.
  if (document.EditedHeaderFooter) {
    if (TPage* shown = PageAt(document, document.EditedPage)) ClearEditedHeaderFooter(*shown);
  }
  if (!object) page = CaretPage(document);
  // Page indices start at 0: with 3 pages laid out, page 3 is the first one missing, and
  // pagination continues from there.
  if (LayoutOf(document).PageCount() <= page) {
    Paginate(document, LayoutOf(document).PageCount(), page);
  }
  RestartSpellScan(document);
  TPage* shown = PageAt(document, page);
  document.EditedPage = page;
  // May end up null, when no object is given and the page is missing or has no header. Then
  // nothing is edited and the caret is not moved into a header.
  document.EditedHeaderFooter = object ? object : shown ? shown->HeaderField : nullptr;
  if (shown && document.EditedHeaderFooter) {
    RelayoutHeaderFooter(*shown, document.EditedHeaderFooter);
  }
  RequestSpotlightRecentre(document);
  if (document.EditedHeaderFooter) {
    RefreshObjectPlaces(document);
    SetCaret(document, MakeParStartPos(document.EditedHeaderFooter->start.paragraph),
             kCaretCollapseSelection | kCaretNoRefresh);
    ScrollToHeaderFooter(document);
  }
  document.PopFlags(2);
  Repaint(document);
}

void ScrollToHeaderFooter(TDoc& document) {
  TPage* page = PageAt(document, document.EditedPage);
  if (!page || !document.EditedHeaderFooter || !WindowOf(document)) return;
  if (document.Flag(kFlagSwitchingToHeader)) ScrollToCaret(document, kScrollCaretAtTop);
  if (document.Flag(kFlagSwitchingToFooter)) ScrollToCaret(document, kScrollCaretAtBottom);
  const TBox* area =
      page->HeaderField == document.EditedHeaderFooter ? page->HeaderBox : page->FooterBox;
  if (!area) return;
  // The box's rectangle is relative to its parent box, or to the page when it has none, so that
  // origin is added to get view coordinates.
  const TBoxPoint origin = area->Parent ? area->Parent->ViewOrigin() : page->ViewOrigin();
  TBoxRect rect = area->ViewRect;
  rect.left += origin.x;
  rect.right += origin.x;
  rect.top += origin.y;
  rect.bottom += origin.y;
  // A view 800 high gives 100, capped to 50; a view 240 high gives 30, so the margin stays small
  // in a low window.
  const std::int32_t margin = std::min(50, ViewRect(document).Height() / 8);
  rect.top -= margin;
  rect.bottom += margin;
  // Collapsed to a line just right of the view's left edge, so the horizontal position is already
  // in view and the scroll is vertical.
  rect.left = rect.right = ViewOf(document).ViewOrigin.x + 15;
  ScrollToPos(document, rect, kScrollDefault);
}

void RefreshEditedHeaderFooter(TDoc& document) {
  if (!document.EditedHeaderFooter) return;
  TPage* page = PageAt(document, document.EditedPage);
  // After a new pagination the page may be gone or show other objects. Editing then ends here,
  // without the caret being moved back.
  if (!page || (page->HeaderField != document.EditedHeaderFooter &&
                page->FooterField != document.EditedHeaderFooter)) {
    document.EditedHeaderFooter = nullptr;
    return;
  }
  RelayoutHeaderFooter(*page, document.EditedHeaderFooter);
}

bool InsertPageNumbers(TDoc& document) {
  TPageNumberSettings settings = PageNumberSettings();
  if (!UserInterface().ExecPageNumbersDialog(settings)) return false;
  // Kept as soon as the dialog is confirmed, so the choices are offered again even if the check
  // below refuses.
  PageNumberSettings() = settings;
  const auto& slots = settings.position == 0 ? kHeaderSlots : kFooterSlots;

  document.UpdateSectionBounds();
  document.SetFlag(kFlagFieldListDirty, true);
  RefreshObjectPlaces(document);
  // Checked before any change to the document, because the objects of this side are emptied
  // further down and other text in them would be lost.
  if (!SideHoldsOnlyPageNumbers(document, slots)) {
    UserInterface().MessageBox(std::string(kNonEmptyHeadersMessage), TMsgKind::kInformation,
                               kBtnOK);
    return false;
  }

  const std::uint32_t before = document.LastOperationId();
  if (!document.EditedHeaderFooter) ToggleHeaderFooter(document, nullptr, 0, nullptr);
  // True only when entering committed an operation of its own, that is, when the first section
  // lacked objects or styles. With everything in place the id is unchanged.
  const bool entered = document.LastOperationId() != before;

  // The page setup: odd and even pages differ for inside and outside
  // numbers, the first page differs when it shows none.
  document.BeginEdit();
  TDocPos caret = document.Caret;
  TCompoundFragment selection;
  selection.Assign(document.Selection);
  auto setup = document.BeginOperation(kOpPageNumbers);
  if (entered && document.UndoIndex >= 0) {
    // The step committed on entering is relabelled as page numbers and the setup step is linked to
    // it, so the command's steps belong together.
    document.UndoList[static_cast<std::size_t>(document.UndoIndex)]->Kind = kOpPageNumbers;
    setup->Flags |= kOpFlagLinked;
  }
  document.UpdateSectionBounds();
  TSection& first = document.SectionOfPar(0);
  TPageParams page;
  // Starts with all attributes undefined, so ChangePageParams touches only those set below. Facing
  // pages are turned on for alignments 3 and 4 but not turned off for the others.
  ClearPageParams(page);
  if (settings.alignment >= 3) page.facingPages = 1;
  page.titlePage = settings.showOnFirstPage ? 0 : 1;
  // Only the first section's setup changes, although the numbers go into every section.
  const TDocRange firstRange{MakePos(first.firstPar, 0),
                             MakePos(first.lastPar, document.Par(first.lastPar).length - 1)};
  ChangePageParams(document, page, &firstRange);
  // Asked now, because CloseStep takes the operation over.
  const bool setupChanged = setup->Changed();
  CloseStep(document, std::move(setup), caret, selection);
  document.EndEdit();

  // Edit the side the numbers go to.
  if (TField* edited = document.EditedHeaderFooter) {
    TPage* shown = PageAt(document, document.EditedPage);
    const bool onHeader = shown && shown->HeaderField == edited;
    // ToggleHeaderFooter without an object enters the header, so numbers for the footer switch
    // sides here; editing that was already running may need the switch either way.
    if (shown && onHeader != (settings.position == 0)) {
      TField* other = settings.position == 0 ? shown->HeaderField : shown->FooterField;
      if (other) EnterHeaderFooter(document, other, document.EditedPage);
    }
  }

  document.BeginEdit();
  caret = document.Caret;
  selection.Assign(document.Selection);
  auto numbers = document.BeginOperation(kOpPageNumbers);
  // Linked whenever this command has already made a step; otherwise the numbers stand as a step of
  // their own.
  if (entered || setupChanged) numbers->Flags |= kOpFlagLinked;
  document.UpdateSectionBounds();
  RefreshObjectPlaces(document);
  // Empties every object of the side before any number goes in, so the first-page slot is cleared
  // even when it gets no number.
  ForEachObjectOfSide(document, slots, [&](TSection&, int, TField& object) {
    RefreshObjectPlaces(document);
    EmptyObject(document, object);
  });
  for (auto it = document.SectionsByStart.rbegin(); it != document.SectionsByStart.rend(); ++it) {
    InsertNumbersOfSection(document, **it, settings);
  }
  RefreshObjectPlaces(document);
  if (document.EditedHeaderFooter) {
    // The saved caret may lie in text that was just replaced, so it goes to the start of the
    // edited object.
    caret = MakeParStartPos(document.EditedHeaderFooter->start.paragraph);
  }
  CloseStep(document, std::move(numbers), caret, selection);
  document.EndEdit();
  return true;
}

TField* NewEmptyHeaderFooterObject(TDoc& document, std::int32_t markSize) {
  auto field = NewFieldOfKind(kFieldHeaderFooter);
  TField* made = field.get();
  // The reference is taken now because `field` is moved away below, while the start and end tags
  // both need it. The returned pointer does not own the object.
  const TObjectRef ref = field->Ref();
  // An empty story has no paragraph to insert into, so its first one is built whole, tags and mark
  // together. Otherwise the same sequence is inserted at the story's start, ahead of the existing
  // objects.
  if (document.StoryLen[kStoryHeadersFooters] == 0) {
    auto paragraph = document.NewPar();
    paragraph->AppendTag(kTagFieldStart, ref);
    if (markSize != kUndefined) paragraph->AppendTag(kCharSize, markSize);
    paragraph->AppendTag(kTagSpecialChar, kSpecialParMark);
    paragraph->AppendTag(kTagFieldEnd, ref);
    std::vector<std::unique_ptr<TField>> objects;
    objects.push_back(std::move(field));
    InsertFirstStoryPar(document, kStoryHeadersFooters, std::move(paragraph), std::move(objects));
  } else {
    TInsDelContent content;
    content.AddTag(kTagFieldStart, ref);
    if (markSize != kUndefined) content.AddTag(kCharSize, markSize);
    content.AddTag(kTagSpecialChar, kSpecialParMark);
    content.AddTag(kTagFieldEnd, ref);
    content.EndPiece();
    content.Hold(std::move(field));
    document.PushFlag(kFlagDetachAllMarks);
    InsertContent(document, std::move(content),
                  MakePos(document.StoryStart(kStoryHeadersFooters), 0), 0);
    document.PopFlag();
  }
  // Both branches leave the new paragraph first in the story. NewHeaderFooterObject finds it the
  // same way, so nothing may be inserted there between the two.
  const std::int32_t p = document.StoryStart(kStoryHeadersFooters);
  const TDocRange range{MakePos(p, 0), MakePos(p, 1)};
  FormatPars(document, nullptr, &range, DefaultParFormat());
  return made;
}

TField* NewHeaderFooterObject(TDoc& document, int slot) {
  TField* made = NewEmptyHeaderFooterObject(document, kUndefined);
  const std::int32_t p = document.StoryStart(kStoryHeadersFooters);
  const TDocRange range{MakePos(p, 0), MakePos(p, 1)};
  const int style = document.Styles.IndexOfId(IsHeaderSlot(slot) ? kStyleHeader : kStyleFooter);
  // If the document lacks the style, the paragraph keeps the default format it was created with.
  if (style >= 0) ApplyStyle(document, nullptr, &range, nullptr, nullptr, false, style);
  return made;
}

void InstallHeaderFooterHooks() {
  // Each service set is copied, given its one hook and set again, so hooks installed earlier by
  // others survive.
  TDispatcherServices dispatcher = DispatcherServices();
  dispatcher.sectionOfEditedHeader = [](TDoc& document) -> TSection* {
    return document.EditedHeaderFooter ? &document.SectionOfPage(document.EditedPage) : nullptr;
  };
  SetDispatcherServices(std::move(dispatcher));
  TViewServices view = ViewServices();
  view.leaveHeaderFooter = [](TDoc& document) {
    // Leaves only while a header or footer is being edited; with none edited the same call would
    // enter one.
    ToggleHeaderFooter(document, nullptr, 0, nullptr);
  };
  SetViewServices(std::move(view));
}

}  // namespace qm
