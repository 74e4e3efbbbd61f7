// Selections of list paragraphs made by their numbers.
#include "ui/input/ListSelection.h"

#include <algorithm>
#include <vector>

#include "core/AttrAccess.h"
#include "core/Formats.h"
#include "document/AutoLists.h"
#include "document/Document.h"
#include "document/ObjectRefs.h"
#include "document/Paragraph.h"
#include "layout/CaretMovement.h"
#include "layout/HeadingFolding.h"
#include "layout/SelectionState.h"
#include "layout/StoryRanges.h"
#include "layout/ViewGeometry.h"
#include "ui/commands/CommandContext.h"

namespace qm {

namespace {

// Formats are resolved before the attribute is read, and an undefined list becomes 0, so callers
// need only test for 0 to learn that a paragraph is in no list.
std::int32_t ListOf(TDoc& doc, std::int32_t paragraph) {
  TPar& par = doc.Par(paragraph);
  par.ResolveFormats();
  const std::int32_t list = GetAttr(par.format, kParList);
  return list == kUndefined ? 0 : list;
}

// Reads the format without resolving it, so ListOf must have run on the same paragraph first, as
// it has at both uses below.
std::int32_t LevelOf(TDoc& doc, std::int32_t paragraph) {
  return GetAttr(doc.Par(paragraph).format, kParListLevel);
}

}  // namespace

void SelectListParagraphs(TDoc& document, const TDocPos& position, int mode,
                          std::int32_t toggled) {
  TDoc& doc = document;
  bool& listSelection = ViewOf(doc).Paint.listNumbersSelected;
  std::vector<std::int32_t> collected;
  if (HasSelection(doc) && (toggled != kUndefined || !listSelection)) {
    const TCompoundFragment& selection = doc.Selection;
    const bool inside = std::any_of(
        selection.Ranges().begin(), selection.Ranges().end(), [&](const TDocRange& range) {
          return position.paragraph >= range.start.paragraph &&
                 position.paragraph <= range.end.paragraph;
        });
    // A toggle starts from the old list paragraphs wherever the position lies; otherwise they are
    // kept only when the position is inside the old selection.
    if (toggled != kUndefined || inside) {
      for (const TDocRange& range : selection.Ranges()) {
        for (std::int32_t p = range.start.paragraph; p <= range.end.paragraph; ++p) {
          if (ListOf(doc, p) != 0) collected.push_back(p);
        }
      }
    }
  }
  // The old selection is already copied into `collected`, so the result does not depend on what
  // this caret move does to the ranges.
  MoveCaretAndSelect(doc, position, kMoveOnly, 0);

  bool fromList = false;
  if (toggled != kUndefined) {
    const auto at = std::find(collected.begin(), collected.end(), toggled);
    // With 4 and 6 collected, toggling 6 leaves 4 alone, while toggling 5 appends it and the sort
    // below gives 4, 5, 6.
    if (at != collected.end()) {
      collected.erase(std::remove(collected.begin(), collected.end(), toggled), collected.end());
    } else {
      collected.push_back(toggled);
    }
  } else if (mode != kListSelectOne) {
    const std::int32_t list = ListOf(doc, position.paragraph);
    const auto* object = list != 0 ? ObjectFromRef<TAutoList>(list) : nullptr;
    const bool anyLevel = mode == kListSelectList || (object && object->IsSingleLevel());
    const std::int32_t level = LevelOf(doc, position.paragraph);
    // The edited header or footer, else the main text and the notes.
    const TDocRange range = doc.EditedHeaderFooter ? NavigationRange(doc) : TDocRange{};
    const std::int32_t first = doc.EditedHeaderFooter ? range.start.paragraph : 0;
    // The search stops at the paragraph before the first one of the headers and footers story.
    const std::int32_t last = doc.EditedHeaderFooter ? range.end.paragraph
                                                     : doc.StoryStart(kStoryHeadersFooters) - 1;
    collected.clear();
    // A position outside any list has list 0: nothing is collected, and the selection is cleared
    // below.
    for (std::int32_t p = first; list != 0 && p <= last && p < doc.ParCount(); ++p) {
      if (ListOf(doc, p) == list && (anyLevel || LevelOf(doc, p) == level)) collected.push_back(p);
    }
    fromList = true;
  } else if (listSelection || collected.empty()) {
    collected = {position.paragraph};
  }

  // Overlapping ranges can collect a paragraph twice and a toggle appends out of order, so the
  // numbers are sorted and made unique before each becomes one range of the fragment.
  std::sort(collected.begin(), collected.end());
  collected.erase(std::unique(collected.begin(), collected.end()), collected.end());
  if (collected.empty()) {
    Deselect(doc);
    listSelection = false;
  } else {
    TCompoundFragment fragment;
    fragment.SetCount(0);
    for (const std::int32_t p : collected) fragment.Insert(fragment.Count(), ParRange(doc, p));
    NormalizeSelection(doc, fragment);
    if (fromList) ExpandForFragment(doc, fragment);
    AssignFragment(doc.Selection, fragment);
    doc.SelectionAnchor = fragment.Range(0).start;
    listSelection = true;
  }
  SelectionChanged(doc);
  CommandContext().RequestUiUpdate();
  Repaint(doc);
}

}  // namespace qm
