// Folding of headings: the runs of paragraphs folded headings hide, kept in
// the document while nothing changes them, and folding and unfolding.
#include "layout/HeadingFolding.h"

#include <algorithm>

#include "core/AttrAccess.h"
#include "document/ContentStream.h"
#include "document/Document.h"
#include "document/Fields.h"
#include "document/ObjectRefs.h"
#include "document/Paragraph.h"
#include "document/StateFlags.h"
#include "document/TableRows.h"
#include "layout/ViewGeometry.h"

namespace qm {
namespace {

// Body text sorts below every heading level, so a plain greater-than test puts it under any
// heading.
constexpr std::int32_t kBodyTextLevel = 9;

// A level that is undefined, negative or above 9 reads as body text, so a stray value cannot turn
// a paragraph into a heading.
std::int32_t OutlineLevel(const TDoc& document, std::int32_t paragraph) {
  const std::int32_t level = GetAttr(document.Par(paragraph).format, kParOutlineLevel);
  return level == kUndefined || level < 0 || level > kBodyTextLevel ? kBodyTextLevel : level;
}

bool InTable(const TDoc& document, std::int32_t paragraph) {
  const std::int32_t level = GetAttr(document.Par(paragraph).format, kParTableLevel);
  return level != kUndefined && level != 0;
}

bool IsFolded(const TDoc& document, std::int32_t paragraph) {
  const std::int32_t collapsed = GetAttr(document.Par(paragraph).format, kParCollapsed);
  return collapsed != kUndefined && collapsed != 0;
}

// The runs are only marked dirty here; CollapsedRangeCount rebuilds them when next asked. Code
// that changes kParCollapsed must come through here, or the cached runs and the layout would keep
// the old state.
void FoldingChanged(TDoc& document, std::int32_t heading) {
  document.SetFlag(kFlagCollapsedRangesDirty, true);
  // Hidden paragraphs do not count in the word frequencies.
  document.WordFrequencies.Invalidate();
  document.MarkRelayoutFrom(heading);
}

// The note text object that opens a note's paragraph, or none.
const TField* NoteTextOf(const TPar& paragraph) {
  TContentWalker walker(paragraph.content);
  for (TStreamItem item; walker.Next(item);) {
    // A character before the field start means the paragraph does not open with a note text; other
    // tags and fields are passed over.
    if (item.IsCharacter()) return nullptr;
    if (!item.isTag || item.code != kTagFieldStart) continue;
    const TField* field = ObjectFromRef<TField>(item.value);
    if (field && field->kind == kFieldNoteText) return field;
  }
  return nullptr;
}

}  // namespace

std::int32_t NoteReferencePar(TDoc& document, std::int32_t paragraph) {
  const int story = document.StoryOfPar(paragraph);
  if (story != kStoryFootnotes && story != kStoryEndnotes) return kNone;
  // The nearest paragraph at or before this one that opens a note decides. With notes opening at
  // paragraphs 40 and 43, paragraph 42 belongs to the note at 40. A note text without a linked
  // reference ends the search with kNone.
  for (std::int32_t p = paragraph; p >= document.StoryStart(story); --p) {
    if (const TField* text = NoteTextOf(document.Par(p))) {
      return text->linked ? text->linked->start.paragraph : kNone;
    }
  }
  return kNone;
}

bool IsCollapsibleHeading(TDoc& document, std::int32_t paragraph) {
  // StoryEnd is the index of the last main-text paragraph, so refusing it here keeps the reads of
  // paragraph + 1 below inside the main text.
  if (paragraph < 0 || paragraph >= document.StoryEnd(kStoryMain)) return false;
  if (InTable(document, paragraph)) return false;
  const std::int32_t level = OutlineLevel(document, paragraph);
  if (OutlineLevel(document, paragraph + 1) > level) return true;
  // Table paragraphs need not have a deeper outline level, so a heading directly before a table
  // needs this second test. Body text before a table does not qualify.
  return level < kBodyTextLevel && InTable(document, paragraph + 1);
}

std::vector<TDocRange> CollapsedRuns(TDoc& document) {
  std::vector<TDocRange> runs;
  if (!WindowOf(document) || CollapsedRangeCount(document) == 0) return runs;
  for (const auto& [first, last] : document.CollapsedRangeList) {
    TDocRange run;
    MakeRange(run, first, 0, last, document.Par(last).length);
    runs.push_back(run);
  }
  return runs;
}

// Returns the cached size unless the dirty flag is set, else rebuilds the list in one forward
// scan. The runs come out ascending and disjoint. Readers of CollapsedRangeList call this first,
// because it is what brings the list up to date.
std::int32_t CollapsedRangeCount(TDoc& document) {
  auto& ranges = document.CollapsedRangeList;
  if (!document.Flag(kFlagCollapsedRangesDirty)) return static_cast<std::int32_t>(ranges.size());
  document.SetFlag(kFlagCollapsedRangesDirty, false);
  ranges.clear();
  const std::int32_t last = document.StoryEnd(kStoryMain);
  for (std::int32_t p = document.StoryStart(kStoryMain); p <= last; ++p) {
    const std::int32_t level = OutlineLevel(document, p);
    // A folded mark on body text or in a table hides nothing.
    if (!IsFolded(document, p) || level >= kBodyTextLevel || InTable(document, p)) continue;
    std::int32_t taken = p;
    while (taken < last) {
      const std::int32_t next = taken + 1;
      if (InTable(document, next)) {
        // The max guarantees that the loop moves on by at least one paragraph.
        taken = std::max(next, TableLastPar(document, next));
      } else if (OutlineLevel(document, next) > level) {
        taken = next;
      } else {
        break;
      }
    }
    // With a folded level 1 heading at 4, body text at 5, level 2 at 6 and level 1 at 7, the run
    // stored is 5 to 6. A folded heading with nothing under it adds no run.
    if (taken > p) ranges.emplace_back(p + 1, taken);
    // The scan resumes after the run, so a folded heading inside it gets no run of its own until
    // the outer one is unfolded.
    p = taken;
  }
  return static_cast<std::int32_t>(ranges.size());
}

TCollapsedRange CollapsedRangeOf(TDoc& document, std::int32_t paragraph) {
  if (!WindowOf(document) || CollapsedRangeCount(document) == 0) return {kNone, kNone};
  const auto& ranges = document.CollapsedRangeList;
  for (auto range = ranges.rbegin(); range != ranges.rend(); ++range) {
    if (range->first <= paragraph && paragraph <= range->second) return *range;
  }
  return {kNone, kNone};
}

bool NoteRefCollapsed(TDoc& document, std::int32_t paragraph) {
  if (!WindowOf(document) || CollapsedRangeCount(document) == 0) return false;
  const std::int32_t reference = NoteReferencePar(document, paragraph);
  return reference != kNone && CollapsedRangeOf(document, reference).first != kNone;
}

std::int32_t CollapsedHeadingOf(TDoc& document, std::int32_t paragraph) {
  if (!WindowOf(document) || CollapsedRangeCount(document) == 0) return kNone;
  const TCollapsedRange range = CollapsedRangeOf(document, paragraph);
  // A run starts right after its heading, so the run 5 to 6 gives heading 4.
  if (range.first != kNone) return range.first - 1;
  const std::int32_t reference = NoteReferencePar(document, paragraph);
  if (reference == kNone) return kNone;
  const TCollapsedRange hiding = CollapsedRangeOf(document, reference);
  return hiding.first == kNone ? kNone : hiding.first - 1;
}

void ExpandHeading(TDoc& document, std::int32_t heading) {
  if (heading < 0 || heading >= document.ParCount() || !IsFolded(document, heading)) return;
  SetAttr(document.Par(heading).format, kParCollapsed, 0);
  FoldingChanged(document, heading);
}

bool IsHeadingFolded(const TDoc& document, std::int32_t paragraph) {
  return paragraph >= 0 && paragraph < document.ParCount() && IsFolded(document, paragraph);
}

void SetHeadingFolded(TDoc& document, std::int32_t paragraph, bool folded) {
  // Setting the mark to the value it already has returns early and spares a relayout.
  if (paragraph < 0 || paragraph >= document.ParCount() ||
      IsFolded(document, paragraph) == folded) {
    return;
  }
  SetAttr(document.Par(paragraph).format, kParCollapsed, folded ? 1 : 0);
  FoldingChanged(document, paragraph);
}

void ToggleCollapsed(TDoc& document, const TDocPos& position) {
  const std::int32_t p = position.paragraph;
  if (p < 0 || p >= document.ParCount()) return;
  SetAttr(document.Par(p).format, kParCollapsed, IsFolded(document, p) ? 0 : 1);
  FoldingChanged(document, p);
  document.Caret = position;
  // The old selection could reach into paragraphs that have just been hidden, so it shrinks to the
  // caret.
  document.Selection.SetRange(p, position.offset, p, position.offset);
}

bool ExpandForFragment(TDoc& document, const TCompoundFragment& fragment) {
  if (CollapsedRangeCount(document) == 0 || fragment.Count() == 0) return false;
  bool expanded = false;
  for (int i = 0; i < fragment.Count(); ++i) {
    const TDocRange& range = fragment.Range(i);
    for (std::int32_t p = range.end.paragraph; p >= range.start.paragraph; --p) {
      // A fold inside a fold: unfolding the outer one shows the inner one.
      for (;;) {
        const std::int32_t heading = CollapsedHeadingOf(document, p);
        // ExpandHeading does nothing on a heading that is not folded, so without the IsFolded test
        // this loop could spin forever. Each other round clears one mark, and the next lookup
        // rebuilds the runs.
        if (heading == kNone || !IsFolded(document, heading)) break;
        ExpandHeading(document, heading);
        expanded = true;
      }
    }
  }
  return expanded;
}

}  // namespace qm
