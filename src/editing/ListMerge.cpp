// Pasted lists: their definitions as an undoable step, and joining them to
// adjacent identical lists.
#include "editing/ListMerge.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "core/AttrAccess.h"
#include "core/Styles.h"
#include "core/Twips.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/Positions.h"
#include "editing/ListCommands.h"

namespace qm {

// lists_ is filled from held_, as the parameter has been moved from by then. It keeps the pointers
// and their order after held_ is emptied, so that Undo can find the definitions again.
TAddListDefsOperation::TAddListDefsOperation(TDoc& document,
                                             std::vector<std::unique_ptr<TAutoList>> lists)
    : TSubOperation(document), held_(std::move(lists)) {
  for (const auto& list : held_) lists_.push_back(list.get());
}

TAddListDefsOperation::~TAddListDefsOperation() = default;

// held_ tells the direction: when it has definitions they join ListDefs, and when it is empty they
// are taken back out in the order of lists_, so doing the step again adds them in the same order.
// One that is not in ListDefs is passed over.
void TAddListDefsOperation::Undo() {
  if (!held_.empty()) {
    for (auto& list : held_) Doc.ListDefs.push_back(std::move(list));
    held_.clear();
    return;
  }
  for (TAutoList* list : lists_) {
    const auto found =
        std::find_if(Doc.ListDefs.begin(), Doc.ListDefs.end(),
                     [&](const std::unique_ptr<TAutoList>& own) { return own.get() == list; });
    if (found == Doc.ListDefs.end()) continue;
    held_.push_back(std::move(*found));
    Doc.ListDefs.erase(found);
  }
}

namespace {

// Both ends are inclusive; the default, with last before first, holds no paragraph.
struct TListParSpan {
  std::int32_t first = 0;
  std::int32_t last = -1;
};

// Turns an undefined list into 0, so callers have one value to test for no list.
std::int32_t ListRefOf(const TPar& paragraph) {
  const std::int32_t ref = GetAttr(paragraph.format, kParList);
  return ref == kUndefined ? 0 : ref;
}

// The paragraphs a search for an adjacent list may look at: the edited
// header or footer, or the whole story of the paragraph.
TListParSpan SearchSpan(const TDoc& document, std::int32_t paragraph) {
  const int story = document.StoryOfPar(paragraph);
  if (story == kStoryHeadersFooters && document.EditedHeaderFooter) {
    const TDocRange range = document.EditedHeaderFooter->Range();
    return {range.start.paragraph, range.end.paragraph};
  }
  return {document.StoryStart(story), document.StoryEnd(story)};
}

// The fragment's ranges as whole paragraphs; the selected or caret
// paragraphs when there is no fragment.
std::vector<TListParSpan> ParagraphSpans(const TDoc& document, const TCompoundFragment* fragment) {
  std::vector<TListParSpan> spans;
  if (!fragment) fragment = &document.Selection;
  for (const TDocRange& range : fragment->Ranges()) {
    if (ComparePos(range.start, range.end) >= 0) continue;
    std::int32_t last = range.end.paragraph;
    // A range that ends at the very start of a later paragraph does not cover it: from the middle
    // of paragraph 3 to offset 0 of paragraph 5 gives 3 to 4.
    if (last > range.start.paragraph && range.end.offset == 0) --last;
    spans.push_back({range.start.paragraph, last});
  }
  // The caret's paragraph keeps the result from being empty, which FindAdjacentList needs for
  // spans.back().
  if (spans.empty()) spans.push_back({document.Caret.paragraph, document.Caret.paragraph});
  return spans;
}

bool InSpans(const std::vector<TListParSpan>& spans, std::int32_t paragraph) {
  return std::any_of(spans.begin(), spans.end(), [&](const TListParSpan& span) {
    return paragraph >= span.first && paragraph <= span.last;
  });
}

// A numbering list continues across the fragment only when its items are
// near it: one of them right next to a range; a lone item within ten
// paragraphs of a range's ends; items spread out within twice their mean
// spacing of them.
bool ItemsNearFragment(const TDoc& document, const TAutoList& list,
                       const std::vector<TListParSpan>& spans) {
  std::vector<std::int32_t> items;
  // Items in headers and footers are not collected, and so FindAdjacentList skips this test for a
  // fragment in that story.
  const std::int32_t end = document.StoryStart(kStoryHeadersFooters);
  for (std::int32_t p = 0; p < end; ++p) {
    if (ListRefOf(document.Par(p)) == static_cast<std::int32_t>(list.Ref())) items.push_back(p);
  }
  if (items.empty()) return false;
  // With ends false an item inside a span counts as near. With ends true the distance to the
  // span's first or last paragraph counts instead, so item 25 in a span from 10 to 40 is 15 away.
  auto within = [&](std::int32_t reach, bool ends) {
    for (const std::int32_t item : items) {
      for (const TListParSpan& span : spans) {
        if (!ends && item >= span.first - reach && item <= span.last + reach) return true;
        if (ends && (std::abs(item - span.first) <= reach || std::abs(item - span.last) <= reach))
          return true;
      }
    }
    return false;
  };
  if (within(1, false)) return true;
  if (items.size() == 1) return within(10, true);
  const std::int32_t spread = items.back() - items.front();
  const auto count = static_cast<std::int32_t>(items.size());
  if (spread == count - 1) return false;  // one block of items, not next to the fragment
  // At least two items are left here, so the divisor is not 0. Items 10, 14 and 22 have a mean
  // spacing of 6 and a reach of 12: a span starting at 34 is near, one starting at 35 is not.
  const auto reach = static_cast<std::int32_t>(MulDiv(2, spread, count - 1));
  return within(reach, true);
}

}  // namespace

bool IsListOfStyle(const TDoc& document, const TAutoList& list) {
  for (int i = 0; i < document.Styles.Count(); ++i) {
    if (GetAttr(document.Styles[i].parFormat, kParList) == static_cast<std::int32_t>(list.Ref()))
      return true;
  }
  return false;
}

TAutoList* FindAdjacentList(TDoc& document, const TAutoList& list,
                            const TCompoundFragment* fragment) {
  const std::vector<TListParSpan> spans = ParagraphSpans(document, fragment);
  const TListParSpan& lastSpan = spans.back();
  const TListParSpan scope = SearchSpan(document, lastSpan.first);
  const bool headerStory = document.StoryOfPar(lastSpan.first) == kStoryHeadersFooters;
  // Lists that failed are remembered, so the costly tests, with their walks over styles and
  // paragraphs, run once per list.
  std::set<std::int32_t> refused;
  auto matchAt = [&](std::int32_t p) -> TAutoList* {
    if (InSpans(spans, p)) return nullptr;
    const std::int32_t ref = ListRefOf(document.Par(p));
    if (ref == 0 || refused.contains(ref)) return nullptr;
    auto* candidate = ObjectFromRef<TAutoList>(ref);
    const bool matches = candidate && SameAutoList(*candidate, list, 0) &&
                         !IsListOfStyle(document, *candidate) &&
                         (candidate->HasNoNumberedLevel() || headerStory ||
                          ItemsNearFragment(document, *candidate, spans));
    if (matches) return candidate;
    refused.insert(ref);
    return nullptr;
  };
  // The search starts from the last span and goes all the way back before it looks ahead, so a
  // match eight paragraphs before wins over one right after. Paragraphs whose lists do not fit are
  // passed over on the way.
  for (std::int32_t p = std::min(lastSpan.first - 1, scope.last); p >= scope.first; --p) {
    if (TAutoList* found = matchAt(p)) return found;
  }
  for (std::int32_t p = std::max(lastSpan.last + 1, scope.first); p <= scope.last; ++p) {
    if (TAutoList* found = matchAt(p)) return found;
  }
  return nullptr;
}

void MergeInsertedLists(TDoc& document, const std::vector<TAutoList*>& added) {
  if (added.empty()) return;
  const TListParSpan scope = SearchSpan(document, document.Caret.paragraph);
  struct TJoin {
    TCompoundFragment items;
    TAutoList* into;
  };
  // The joins are collected first and applied later, because ApplyList changes the list membership
  // that the search reads.
  std::vector<TJoin> joins;
  for (const TAutoList* list : added) {
    TCompoundFragment items;
    // A new fragment starts with one empty range, which would keep Count from being 0 when the
    // list has no items here.
    items.SetCount(0);
    for (std::int32_t p = scope.first; p <= scope.last; ++p) {
      if (ListRefOf(document.Par(p)) != static_cast<std::int32_t>(list->Ref())) continue;
      TDocRange range;
      MakeRange(range, p, 0, p, document.Par(p).length);
      items.Insert(items.Count(), range);
    }
    if (items.Count() == 0) continue;
    TAutoList* match = FindAdjacentList(document, *list, &items);
    // A list that came with the same paste is no target, as it may itself be about to be replaced.
    if (!match || std::find(added.begin(), added.end(), match) != added.end()) continue;
    joins.push_back({std::move(items), match});
  }
  if (joins.empty()) return;
  TCompoundFragment selection;
  selection.Assign(document.Selection);
  const TDocPos caret = document.Caret;
  TPostActions& actions = document.PostActions();
  TCompoundFragment postSelection;
  postSelection.Assign(actions.Selection);
  const TDocPos postCaret = actions.Caret;
  for (const TJoin& join : joins) {
    // ApplyList takes its paragraphs from the selection. Selection, caret and post actions are put
    // back after each join, so that the paste's own result stands.
    document.Selection.Assign(join.items);
    ApplyList(document, *join.into);
    document.Selection.Assign(selection);
    document.Caret = caret;
    actions.Selection.Assign(postSelection);
    actions.Caret = postCaret;
  }
}

}  // namespace qm
