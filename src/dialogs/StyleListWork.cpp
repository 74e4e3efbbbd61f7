/*
 * Keeps every edit of a document's styles on a working copy and turns the result into one
 * dcDocumentStyles command. TStyleListVisit owns that copy and a snapshot of the document's list
 * definitions, and it ends through Perform() or Cancel(). Deleting, importing and rebasing change
 * the copy and note the touched families in it, and Perform() keeps the copy's styles only when a
 * family was noted. Listing rows and selecting a style's paragraphs need no visit: the first only
 * reads a style list, the second works on the document's selection.
 */
#include "dialogs/StyleListWork.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "core/AttrAccess.h"
#include "core/Errors.h"
#include "core/Styles.h"
#include "core/TextLocalization.h"
#include "core/UserInterface.h"
#include "core/text/AsciiText.h"
#include "core/text/Unicode.h"
#include "document/Document.h"
#include "document/ListNumbering.h"
#include "document/ObjectRefs.h"
#include "document/Paragraph.h"
#include "document/Shapes.h"
#include "document/TableRows.h"
#include "editing/CommandDispatcher.h"
#include "editing/FormattingWorkers.h"
#include "layout/HeadingFolding.h"
#include "layout/SelectionState.h"
#include "layout/StoryRanges.h"
#include "layout/ViewGeometry.h"
#include "resources/UiTexts.h"
#include "ui/commands/CommandContext.h"

namespace qm {

namespace {

// Compares addresses, not contents: a list of another document counts as foreign even when it
// looks the same as one of ours.
bool StyleWorkHoldsList(const TDoc& document, const TAutoList* list) {
  return std::any_of(document.ListDefs.begin(), document.ListDefs.end(),
                     [list](const auto& own) { return own.get() == list; });
}

std::u16string StyleSortKey(const TStyle& style) { return AsciiLowered(StyleCaption(style)); }

// Walks depth first, so a style's row comes straight before the rows of its descendants. The style
// is marked before its children are visited, which ends the recursion in a cycle: with 1 based on
// 2 and 2 on 1, a start at 1 gives (1, depth 0), (2, depth 1) and stops.
void AddStyleRows(const TStyleList& list, const std::vector<std::vector<int>>& children, int index,
                  int depth, std::vector<TStyleRow>& rows, std::vector<bool>& placed) {
  placed[static_cast<std::size_t>(index)] = true;
  rows.push_back({index, depth});
  for (int child : children[static_cast<std::size_t>(index)]) {
    if (!placed[static_cast<std::size_t>(child)])
      AddStyleRows(list, children, child, depth + 1, rows, placed);
  }
}

// A picture bullet of another document becomes a picture of this one.
TPictureBulletCopier BulletCopierFor(TDoc& document) {
  // Holds the document by reference, so the copier must not outlive it. The document's Shapes own
  // the copy; the caller gets a plain pointer, taken before the move empties `picture`.
  return [&document](const TShape& source) {
    auto picture = std::make_unique<TShape>();
    picture->props = source.props;
    picture->graphic = source.graphic.Clone();
    TShape* made = picture.get();
    document.Shapes.push_back(std::move(picture));
    return made;
  };
}

}  // namespace

// ---- The visit ----

TStyleListVisit::TStyleListVisit(TDoc& document)
    : doc_(document),
      info_(std::make_unique<TFormatStyleListInfo>(&document)),
      savedLists_(CopyAutoLists(document)) {}

// Covers callers that return early without deciding: the document's lists go back as they were.
TStyleListVisit::~TStyleListVisit() {
  if (!done_) Cancel();
}

void TStyleListVisit::Perform() {
  Check(!done_, "a style-list visit performed twice");
  // Set before the members are moved out below, so that the destructor does not cancel a visit
  // that was already handed to the command.
  done_ = true;
  const bool stylesChanged = Changed();
  bool listsChanged = !newLists_.empty();
  for (std::size_t i = 0; i < savedLists_.size() && i < doc_.ListDefs.size() && !listsChanged; ++i)
    listsChanged = !SameAutoList(*savedLists_[i], *doc_.ListDefs[i], 0);
  if (!stylesChanged) {
    // Only the style to apply is left: the document keeps its styles.
    const TStyleList empty;
    info_->List.Assign(empty);
  }
  if (stylesChanged || listsChanged || info_->StyleToApply >= 0) {
    // The command data takes over the copy and both sets of lists. After that info_ is null, so
    // callers must read what they need from Styles() or Copy() before Perform().
    TStyleListChange change;
    change.info = std::move(info_);
    change.savedListDefs = std::move(savedLists_);
    change.newLists = std::move(newLists_);
    PerformCommand(doc_, dcDocumentStyles, &change);
    StyleManager().TranslateStyleNames(doc_.Styles);
  }
  // Comes after the command because the test below looks for the key in the document's own styles,
  // which hold it only once the change is in.
  if (!pendingKeys_.empty()) {
    THotKeyManager& keys = GetHotKeyManager();
    for (const TPendingKeyRelease& release : pendingKeys_) {
      // Only a key the document's styles now hold (a refused change, as in
      // a read-only document, leaves it with its owner).
      if (doc_.Styles.IndexOfHotKey(static_cast<std::int32_t>(release.key)) < 0) continue;
      // Asked again: an earlier release may have moved the owner's line.
      const THotKeyOwner owner = keys.OwnerOfKey(release.key);
      if (owner.kind == release.owner.kind) keys.TakeKeyFrom(owner, release.key);
    }
    CommandContext().RequestUiUpdate();
  }
  pendingKeys_.clear();
}

void TStyleListVisit::Cancel() {
  done_ = true;
  pendingKeys_.clear();
  newLists_.clear();
  // The snapshot is given away and cleared, so a second Cancel() has nothing left to restore.
  if (!savedLists_.empty()) RestoreAutoLists(doc_, std::move(savedLists_));
  savedLists_.clear();
}

// ---- Listing ----

std::u16string StyleCaption(const TStyle& style) {
  return style.displayName.empty() ? style.name : style.displayName;
}

std::vector<TStyleRow> StyleRows(const TStyleList& list, bool tree) {
  std::vector<int> sorted(static_cast<std::size_t>(list.Count()));
  for (int i = 0; i < list.Count(); ++i) sorted[static_cast<std::size_t>(i)] = i;
  // Stable, so styles whose captions differ only in case keep their order in the list.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [&](int a, int b) { return StyleSortKey(list[a]) < StyleSortKey(list[b]); });
  std::vector<TStyleRow> rows;
  if (!tree) {
    for (int index : sorted) rows.push_back({index, 0});
    return rows;
  }
  std::vector<std::vector<int>> children(static_cast<std::size_t>(list.Count()));
  std::vector<int> roots;
  for (int index : sorted) {
    // A base that is negative, past the end or the style itself makes a root. The loop runs in
    // sorted order, so roots and siblings need no sorting of their own.
    const int base = list[index].basedOn;
    if (base >= 0 && base < list.Count() && base != index)
      children[static_cast<std::size_t>(base)].push_back(index);
    else
      roots.push_back(index);
  }
  std::vector<bool> placed(static_cast<std::size_t>(list.Count()), false);
  for (int root : roots) AddStyleRows(list, children, root, 0, rows, placed);
  // Styles whose chain closes in a cycle never reach a root: each cycle
  // shows from its first style in sorted order.
  for (int index : sorted) {
    if (!placed[static_cast<std::size_t>(index)])
      AddStyleRows(list, children, index, 0, rows, placed);
  }
  return rows;
}

// ---- Deleting ----

bool ConfirmDeleteStyle(TFormatStyleListInfo& copy, int& index, bool silent) {
  TStyleList& list = copy.List;
  Check(index >= 0 && index < list.Count(), "no such style to delete");
  const TStyle& style = list[index];
  if (style.identifier == kStyleNormal) {
    if (!silent) TellUser(kTxtStyleCannotDeleted, TMsgKind::kWarning);
    return false;
  }
  std::vector<int> derived = list.GetDerived(index, true);
  // A silent delete takes the derived styles too. Without derived styles there is no question at
  // all and the style goes at once.
  bool withDerived = true;
  if (!silent && !derived.empty()) {
    std::string names;
    for (int d : derived) {
      if (!names.empty()) names += ", ";
      names += Utf16ToUtf8(StyleCaption(list[d]));
    }
    const std::string question =
        FormatUiText(kTxtFollowingStylesBasedStyleClick, Utf16ToUtf8(StyleCaption(style)), names);
    const TMsgResult answer = UserInterface().MessageBox(question, TMsgKind::kConfirmation,
                                                         kBtnYes | kBtnNo | kBtnCancel);
    if (answer != kResultYes && answer != kResultNo) return false;
    withDerived = answer == kResultYes;
  }
  std::vector<int> doomed{index};
  if (withDerived) doomed.insert(doomed.end(), derived.begin(), derived.end());
  std::sort(doomed.begin(), doomed.end());
  // A repeated index would make the delete loop remove a neighbour that had moved into the gap.
  doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
  // Read before anything is deleted, while `style` still refers to the doomed entry.
  index = style.basedOn >= 0 && style.basedOn < list.Count() ? style.basedOn : 0;
  // Families are recorded in a first pass, while all indices still fit the list. Both passes run
  // from the highest index down, so a deletion does not shift those still to come. With style 2
  // based on 6 and 4 derived from 2, doomed is {2, 4} and index goes from 6 to 5 to 4, where the
  // base ends up.
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
    const int gone = *it;
    copy.AddStyleFamily(gone);
    if (copy.StyleToApply == gone)
      copy.StyleToApply = -1;
    else if (copy.StyleToApply > gone)
      --copy.StyleToApply;
    if (index > gone) --index;
  }
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) list.DeleteStyle(*it);
  return true;
}

// Records no family: the caller must call AddStyleFamily for the new index, or Perform() drops the
// style. The new style follows itself and its paragraph format names its own index.
int AppendNewStyle(TStyleList& list) {
  const std::u16string name = list.NewStyleName();
  TStyle& style = list.AddNewStyle();
  style.name = name;
  style.displayName = name;
  style.basedOn = 0;
  style.nextStyle = style.Index();
  SetAttr(style.parFormat, kParStyle, style.Index());
  return style.Index();
}

// ---- Importing ----

void CopyForeignStyleLists(TDoc& document, TStyleList& styles, const std::vector<int>& imported,
                           std::vector<std::unique_ptr<TAutoList>>& newLists) {
  // One copy of each source list, shared by every style that uses it.
  std::map<const TAutoList*, TAutoList*> copies;
  for (int index : imported) {
    TStyle& style = styles[index];
    if (!style.HasList()) continue;
    const auto* list = ObjectFromRef<TAutoList>(GetAttr(style.parFormat, kParList));
    // A reference that no longer leads to a list is cleared, so the style does not carry it into
    // the document.
    if (!list) {
      SetAttr(style.parFormat, kParList, 0);
      continue;
    }
    if (StyleWorkHoldsList(document, list)) continue;
    // A reference into the map, so filling `copy` also serves the next style with this list.
    // Moving the owner into newLists leaves the object where it is, and the pointer stays good.
    TAutoList*& copy = copies[list];
    if (!copy) {
      auto made = NewAutoList();
      made->AssignFor(*list, BulletCopierFor(document));
      copy = made.get();
      newLists.push_back(std::move(made));
    }
    SetAttr(style.parFormat, kParList, static_cast<std::int32_t>(copy->Ref()));
  }
}

bool MergeImportedStyles(TStyleListVisit& visit, const TStyleList& source,
                         const std::vector<int>& chosen, int& first) {
  if (chosen.empty()) return false;
  TImportStylesInfo import(source);
  import.options = TImportStylesInfo::kReplaceSameName;
  import.pending = chosen;
  TStyleList& styles = visit.Styles();
  // An import that changed no style counts as none and leaves `first` alone. The list copying
  // below needs import.changed, so it has to follow.
  if (!styles.ImportStyles(import, &visit.Copy(), true) || import.changed.empty()) return false;
  first = import.changed.front();
  CopyForeignStyleLists(visit.Document(), styles, import.changed, visit.NewLists());
  return true;
}

// ---- Rebasing ----

bool CanRebaseStyle(const TStyleList& list, int style, int target) {
  if (style < 0 || style >= list.Count() || target < 0 || target >= list.Count()) return false;
  return list.IsValidNewBase(style, target);
}

bool RebaseStyle(TDoc& document, int style, int target) {
  if (!CanRebaseStyle(document.Styles, style, target)) return false;
  TStyleListVisit visit(document);
  visit.Styles()[style].basedOn = target;
  // Without this record Changed() stays false and Perform() would throw the new base away.
  visit.Copy().AddStyleFamily(style);
  visit.Perform();
  return true;
}

// ---- Selecting a style's paragraphs ----

int SelectParagraphsOfStyle(TDoc& document, int style, bool countOnly) {
  const TDocRange range = SearchRange(document);
  const auto styleOf = [&](std::int32_t p) {
    TPar& par = document.Par(p);
    // The style is read from the resolved format, so resolving has to come first.
    par.ResolveFormats();
    return GetAttr(par.format, kParStyle);
  };
  const auto qualifies = [&](std::int32_t p) {
    return styleOf(p) == style && !IsRowEnd(document, p);
  };
  TCompoundFragment pars;
  pars.SetCount(0);
  int count = 0;
  for (std::int32_t p = range.start.paragraph; p <= range.end.paragraph; ++p) {
    if (!qualifies(p)) continue;
    ++count;
    if (countOnly) continue;
    TDocRange own = ParRange(document, p);
    if (IsTablePar(document, p) && EndsCell(document, p)) {
      // The last paragraph of a cell carries the cell's end mark. For a cell of paragraphs 4 to 6,
      // reaching 6 checks 4 and 5; if either has another style, the range of 6 ends one position
      // earlier.
      bool wholeCell = true;
      for (std::int32_t q = CellFirstPar(document, p); q < p && wholeCell; ++q)
        wholeCell = styleOf(q) == style;
      if (!wholeCell) --own.end.offset;
    }
    pars.Insert(pars.Count(), own);
  }
  if (countOnly || pars.Count() == 0) return count;
  NormalizeSelection(document, pars);
  ExpandForFragment(document, pars);
  AssignFragment(document.Selection, pars);
  // Read after the ranges were normalized and expanded, so the caret stands where the final
  // selection begins. SelectionChanged follows once both are set.
  document.Caret = pars.Range(0).start;
  SelectionChanged(document);
  Repaint(document);
  return count;
}

}  // namespace qm
