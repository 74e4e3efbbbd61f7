// Story ranges, the caret's paragraph as a fragment and the busy tests.
#include "layout/StoryRanges.h"

#include <algorithm>

#include "document/DocWindow.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/TableRows.h"
#include "layout/SelectionServices.h"
#include "layout/ViewGeometry.h"

namespace qm {
namespace {

// Length counts the positions in the paragraph, so an offset equal to it stands behind the last
// character and length − 1 stands on it.
std::int32_t ParLength(const TDoc& doc, std::int32_t paragraph) {
  return doc.Par(paragraph).length;
}

bool HasAnySelection(const TDoc& doc) { return !IsFragmentEmpty(&doc.Selection); }

}  // namespace

// A negative index is worked out from the position before that position is overwritten, so the
// position must not stand in paragraph 0 then; there would be no paragraph before it to read the
// length from.
void MovePosToParLastChar(const TDoc& document, TDocPos& position, std::int32_t paragraph) {
  if (paragraph < 0) paragraph = position.paragraph - 1;
  position.paragraph = paragraph;
  // The lower bound keeps an empty paragraph at offset 0 instead of −1; a paragraph of length 5
  // gives 4.
  position.offset = std::max(ParLength(document, paragraph) - 1, 0);
}

void MovePosToParEnd(const TDoc& document, TDocPos& position, std::int32_t paragraph) {
  if (paragraph < 0) paragraph = position.paragraph - 1;
  position.paragraph = paragraph;
  position.offset = ParLength(document, paragraph);
}

TDocRange ParRange(const TDoc& document, std::int32_t paragraph) {
  TDocRange range;
  MakeParRange(range, paragraph, 0, ParLength(document, paragraph));
  return range;
}

TDocRange DocRange(const TDoc& document) {
  TDocRange range;
  const std::int32_t last = document.ParCount() - 1;
  MakeRange(range, 0, 0, last, ParLength(document, last));
  return range;
}

TDocRange StoryRange(const TDoc& document, int story) {
  TDocRange range;
  const std::int32_t first = document.StoryStart(story);
  const std::int32_t last = document.StoryEnd(story);
  // Without paragraphs of its own the story has its end before its start. If it would begin at 5
  // in a document of 5 paragraphs, the caret range goes to the end of paragraph 4; if it would
  // begin at 3, it goes to (3, 0).
  if (last < first || first >= document.ParCount()) {
    const std::int32_t at = std::min(first, document.ParCount() - 1);
    MakeCaretRange(range, at, first > at ? ParLength(document, at) : 0);
    return range;
  }
  MakeRange(range, first, 0, last, ParLength(document, last));
  return range;
}

TDocRange MainTextRange(const TDoc& document) { return StoryRange(document, kStoryMain); }

TDocRange ActiveFieldRange(const TDoc& document) {
  TDocRange range;
  if (document.EditedHeaderFooter) {
    range = document.EditedHeaderFooter->Range();
  } else {
    ClearRange(range);
  }
  return range;
}

TDocRange CurrentStoryRange(const TDoc& document) {
  if (document.EditedHeaderFooter) return ActiveFieldRange(document);
  return StoryRange(document, document.StoryOfPar(document.Caret.paragraph));
}

TDocRange SearchRange(const TDoc& document) {
  if (document.EditedHeaderFooter) return ActiveFieldRange(document);
  TDocRange range;
  // A negative story end is raised to 0, so that the paragraph whose length is read exists.
  const std::int32_t last = std::max(document.StoryEnd(kStoryEndnotes), 0);
  MakeRange(range, 0, 0, last, ParLength(document, last));
  return range;
}

void AllTextFragment(const TDoc& document, TCompoundFragment& fragment) {
  fragment.SetCount(0);
  if (document.EditedHeaderFooter) {
    fragment.Insert(0, ActiveFieldRange(document));
    return;
  }
  for (int story : {kStoryMain, kStoryFootnotes, kStoryEndnotes}) {
    if (document.StoryEnd(story) >= document.StoryStart(story))
      fragment.Insert(fragment.Count(), StoryRange(document, story));
  }
  // Callers get at least one range, even if the three stories all have no paragraphs; StoryRange
  // then gives an empty one.
  if (fragment.Count() == 0) fragment.Insert(0, StoryRange(document, kStoryMain));
}

bool IsHiddenPar(TDoc& document, std::int32_t paragraph) {
  if (IsCoveredPar(document, paragraph)) return true;
  // No answer from the service counts as kNone, so the paragraph is taken as not collapsed.
  return SelectionServices().collapsedHeadingOf.Call(document, paragraph).value_or(kNone) != kNone;
}

std::int32_t PrevVisiblePar(TDoc& document, std::int32_t paragraph) {
  while (paragraph >= 0 && IsHiddenPar(document, paragraph)) --paragraph;
  return paragraph;
}

std::int32_t NextVisiblePar(TDoc& document, std::int32_t paragraph) {
  while (paragraph < document.ParCount() && IsHiddenPar(document, paragraph)) ++paragraph;
  return paragraph;
}

TDocRange NavigationRange(TDoc& document) {
  TDocRange range =
      document.Flag(kFlagNavigateAllStories) ? SearchRange(document) : CurrentStoryRange(document);
  const std::int32_t last = PrevVisiblePar(document, range.end.paragraph);
  // The end moves back only if a visible paragraph is left inside the range. With a range over 2
  // to 9 and 8 and 9 hidden it ends behind paragraph 7; with all of 2 to 9 hidden it stays as it
  // was.
  if (last >= range.start.paragraph && last != range.end.paragraph) {
    range.end.paragraph = last;
    range.end.offset = ParLength(document, last);
  }
  return range;
}

TPooledFragment SelectionOrCaretPar(const TDoc& document) {
  // Both branches hand out a fragment separate from the document's own selection, so changing the
  // result leaves the selection as it is.
  if (HasAnySelection(document)) return TPooledFragment(CopyFragment(document.Selection));
  return TPooledFragment(NewFragmentFromRange(ParRange(document, document.Caret.paragraph)));
}

std::int32_t FirstSelectedPar(const TDoc& document) {
  return HasAnySelection(document) ? document.Selection.Range(0).start.paragraph
                                   : document.Caret.paragraph;
}

// A document without a window counts as not busy.
bool IsBusy(const TDoc& document) { return WindowOf(document) && WindowOf(document)->IsBusy(true); }

bool IsBusyNotSelecting(const TDoc& document) {
  return WindowOf(document) && WindowOf(document)->IsBusy(false);
}

}  // namespace qm
