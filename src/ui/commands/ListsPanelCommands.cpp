// The Lists panel's commands on its highlighted list.
#include "ui/commands/ListsPanelCommands.h"

#include <algorithm>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "core/AttrAccess.h"
#include "core/ProgramState.h"
#include "core/UserInterface.h"
#include "core/settings/ConfigMan.h"
#include "document/AutoLists.h"
#include "document/Document.h"
#include "document/ObjectRefs.h"
#include "document/Paragraph.h"
#include "document/TableRows.h"
#include "editing/CommandDispatcher.h"
#include "editing/ListCommands.h"
#include "editing/ListDefinitionCommands.h"
#include "editing/ListMerge.h"
#include "editing/StyleListFormat.h"
#include "layout/CaretAndScroll.h"
#include "layout/HeadingFolding.h"
#include "layout/SelectionState.h"
#include "layout/StoryRanges.h"
#include "layout/ViewGeometry.h"
#include "resources/UiTexts.h"
#include "ui/commands/ListGallery.h"
#include "ui/commands/ListStyleCommands.h"

namespace qm {

namespace {

// The numbers run without gaps, and RunListsPanelCommand tests only against the first and the
// last: a new command must lie between them or move a bound.
enum : std::int32_t {
  kPanelCmdSelectList = 9330,
  kPanelCmdInclude = 9331,
  kPanelCmdNewList = 9332,
  kPanelCmdApplyCopy = 9333,
  kPanelCmdEditList = 9334,
  kPanelCmdRemoveList = 9335,
};

constexpr const char* kNewListCaption = "New List Format";
constexpr const char* kEditListCaption = "Edit List Format";

struct TListsPanelHookState {
  TListsPanelHooks hooks;
};

TListsPanelHooks& Hooks() { return ProgramState().Part<TListsPanelHookState>().hooks; }

// Membership is decided by the paragraph's kParList attribute, compared with the list's Ref.
// ResolveFormats must come before the read of par.format.
bool InList(TDoc& doc, std::int32_t p, const TAutoList& list) {
  TPar& par = doc.Par(p);
  par.ResolveFormats();
  return GetAttr(par.format, kParList) == static_cast<std::int32_t>(list.Ref());
}

// The list's paragraphs in the header or footer being edited, else in the
// main text and the notes.
std::vector<std::int32_t> ParsOfList(TDoc& doc, const TAutoList& list) {
  std::vector<std::int32_t> pars;
  const TDocRange reach = SearchRange(doc);
  // Both ends are clamped to paragraphs that exist; when the start then lies past the last, the
  // loop does not run and the result is empty.
  const std::int32_t last = std::min(reach.end.paragraph, doc.ParCount() - 1);
  for (std::int32_t p = std::max(reach.start.paragraph, 0); p <= last; ++p) {
    if (InList(doc, p, list)) pars.push_back(p);
  }
  return pars;
}

TCompoundFragment ListRanges(TDoc& doc, const TAutoList& list) {
  TCompoundFragment ranges;
  ranges.SetCount(0);
  for (const std::int32_t p : ParsOfList(doc, list)) {
    TDocRange range = ParRange(doc, p);
    // A cell that is not wholly the list's keeps its end mark out, so that
    // the cell itself is not selected.
    if (IsTablePar(doc, p) && EndsCell(doc, p)) {
      // Paragraph p is known to be in the list, so only the cell's earlier ones are tested. With a
      // cell of paragraphs 4 to 6 where 5 is outside the list, the range of 6 loses its last
      // position; the break keeps a second outsider from shortening it again.
      for (std::int32_t q = CellFirstPar(doc, p); q < p; ++q) {
        if (InList(doc, q, list)) continue;
        --range.end.offset;
        break;
      }
    }
    ranges.Insert(ranges.Count(), range);
  }
  return ranges;
}

// The selected paragraphs (or the caret's).
std::set<std::int32_t> TargetSet(TDoc& doc) {
  const std::vector<std::int32_t> pars = ListTargetPars(doc);
  return {pars.begin(), pars.end()};
}

// The hook's pointer is only compared with the owned lists, not dereferenced, until it is found
// among them; a pointer to a list already deleted therefore comes out as null.
TAutoList* HighlightedList(TDoc& doc) {
  TAutoList* list = Hooks().highlighted ? Hooks().highlighted(doc) : nullptr;
  // A list the document no longer holds is no list to act on.
  const bool held = list && std::any_of(doc.ListDefs.begin(), doc.ListDefs.end(),
                                        [&](const auto& own) { return own.get() == list; });
  return held ? list : nullptr;
}

void FocusDocument(TDoc& doc) {
  if (Hooks().focusDocument) Hooks().focusDocument(doc);
}

// Passes the list itself to the command, where ApplyCopy asks for a copy. A list that belongs to a
// style is refused with a message, and the focus then stays where it is.
void IncludeSelection(TDoc& doc, TAutoList& list) {
  if (!CheckStyleListFormat(doc)) return;
  if (IsListOfStyle(doc, list)) {
    TellUser(kTxtSorryButCannotIncludeDocument, TMsgKind::kInformation);
    return;
  }
  PerformCommand(doc, dcApplyList, &list);
  FocusDocument(doc);
}

std::uint32_t DialogFlags() {
  const bool oneKind = ListsPanelKindFilter() != kListsOfAllKinds;
  return kListDialogGallery | (oneKind ? std::uint32_t{kListDialogOneKind} : 0u);
}

// The list format dialog on `shown` (a list of no document); the format
// chosen, none when cancelled or "(No list)".
std::unique_ptr<TAutoList> RunPanelListDialog(TDoc& doc, const char* caption,
                                              std::unique_ptr<TAutoList> shown) {
  // The request holds a plain pointer while `shown` keeps ownership, so `shown` must outlive the
  // dialog call.
  TListFormatRequest request;
  request.document = &doc;
  request.caption = caption;
  request.flags = DialogFlags();
  request.list = shown.get();
  if (!UserInterface().ShowListFormatDialog(request)) return nullptr;
  // A list the dialog created wins over the one shown. Otherwise an unchanged request.list means
  // the shown list was accepted, and any other value counts as no list; `shown` is then freed on
  // return.
  if (request.created) return std::move(request.created);
  return request.list == shown.get() ? std::move(shown) : nullptr;
}

void NewListFormat(TDoc& doc, const TAutoList* highlighted) {
  if (!CheckStyleListFormat(doc)) return;
  const int filter = ListsPanelKindFilter();
  // A panel filter of 0 to 2 decides the kind. Under filter 3 the highlighted list's kind is
  // taken, and 0 when nothing is highlighted: filter 3 with a highlighted list of kind 2 gives 2.
  const int kind = filter != kListsOfAllKinds ? filter : highlighted ? highlighted->Kind() : 0;
  const TAutoList* entry = LoadListGallery().Default(kind);
  if (!entry) return;
  // The dialog works on a new list made from the gallery entry, not on the entry, and ownership of
  // the result passes on to the document.
  if (auto chosen = RunPanelListDialog(doc, kNewListCaption, NewAutoListFrom(*entry)))
    AddAndApplyList(doc, std::move(chosen));
}

void ApplyCopy(TDoc& doc, TAutoList& list) {
  if (!CheckStyleListFormat(doc)) return;
  PerformCommand(doc, dcApplyListCopy, &list);
  if (Hooks().clearHighlight) Hooks().clearHighlight(doc);
  FocusDocument(doc);
}

// The list as the dialog shows it: each level whose paragraphs share their
// indents shows those.
std::unique_ptr<TAutoList> ListWithIndentsInUse(TDoc& doc, const TAutoList& list) {
  auto shown = NewAutoListFrom(list);
  if (IsListOfStyle(doc, list)) return shown;
  const TListLevelFormats formats = GetListLevelFormats(doc, list);
  // A level takes over its indents only as a pair: if its paragraphs agree on the left indent but
  // not on the first-line indent, both keep the list's own values.
  for (int level = 0; level < list.UsedLevelCount(); ++level) {
    const TParFormat& used = formats.par[static_cast<std::size_t>(level)];
    const std::int32_t left = GetAttr(used, kParLeftIndent);
    const std::int32_t first = GetAttr(used, kParFirstIndent);
    if (!IsDefined(left) || !IsDefined(first)) continue;
    SetAttr(shown->Level(level).parFormat, kParLeftIndent, left);
    SetAttr(shown->Level(level).parFormat, kParFirstIndent, first);
  }
  return shown;
}

// The chosen list stays owned here and is destroyed once the command returns; the command receives
// the existing list to change and a pointer to the new format.
void EditListFormat(TDoc& doc, TAutoList& list) {
  if (auto chosen = RunPanelListDialog(doc, kEditListCaption, ListWithIndentsInUse(doc, list)))
    PerformCommand(doc, dcFormatAutoList, &list, PointerArg(chosen.get()));
}

}  // namespace

void SetListsPanelHooks(TListsPanelHooks hooks) { Hooks() = std::move(hooks); }
bool ListsPanelInstalled() { return static_cast<bool>(Hooks().highlighted); }

// A configured value outside 0 to 3 is pulled to the nearest bound, so 7 shows all kinds and -1
// only kind 0.
int ListsPanelKindFilter() {
  return std::clamp(GetConfigMan().Options().view.listManagerType, 0, kListsOfAllKinds);
}

// The emptiness test must come first, because the caret is later taken from range 0. The ranges
// are normalized and expanded before they become the selection, and SelectionChanged runs only
// when both selection and caret are set.
bool SelectListParagraphs(TDoc& document, const TAutoList& list) {
  TCompoundFragment ranges = ListRanges(document, list);
  if (ranges.Count() == 0) {
    TellUser(kTxtListActuallyIncludesNoParagraphs, TMsgKind::kInformation);
    return false;
  }
  NormalizeSelection(document, ranges);
  ExpandForFragment(document, ranges);
  AssignFragment(document.Selection, ranges);
  document.Caret = MakePos(ranges.Range(0).start.paragraph, 0);
  SelectionChanged(document);
  ScrollToCaret(document, kScrollDefault);
  Repaint(document);
  return true;
}

// Works without a selection too, since the target is then the caret's paragraph.
bool SelectionInList(TDoc& document, const TAutoList& list) {
  const std::set<std::int32_t> target = TargetSet(document);
  return std::all_of(target.begin(), target.end(),
                     [&](std::int32_t p) { return InList(document, p, list); });
}

bool ListWhollySelected(TDoc& document, const TAutoList& list) {
  if (!HasSelection(document)) return false;
  const std::set<std::int32_t> target = TargetSet(document);
  const std::vector<std::int32_t> pars = ParsOfList(document, list);
  // The test for an empty list is needed because all_of is true for no elements, which would
  // report a list without paragraphs as wholly selected.
  return !pars.empty() && std::all_of(pars.begin(), pars.end(),
                                      [&](std::int32_t p) { return target.count(p) != 0; });
}

// True means the number was one of the panel's, not that anything changed: a refused or cancelled
// command also returns true.
bool RunListsPanelCommand(TDoc& document, std::int32_t command) {
  if (command < kPanelCmdSelectList || command > kPanelCmdRemoveList || !ListsPanelInstalled())
    return false;
  TAutoList* list = HighlightedList(document);
  // Handled before the null test, since a new list can be started with nothing highlighted.
  if (command == kPanelCmdNewList) {
    NewListFormat(document, list);
    return true;
  }
  if (!list) return true;
  switch (command) {
    case kPanelCmdSelectList:
      if (SelectListParagraphs(document, *list)) FocusDocument(document);
      break;
    case kPanelCmdInclude:
      IncludeSelection(document, *list);
      break;
    case kPanelCmdApplyCopy:
      ApplyCopy(document, *list);
      break;
    case kPanelCmdEditList:
      EditListFormat(document, *list);
      break;
    case kPanelCmdRemoveList:
      PerformCommand(document, dcRemoveList, list);
      FocusDocument(document);
      break;
    default:
      break;
  }
  return true;
}

}  // namespace qm
