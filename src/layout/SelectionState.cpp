// Setting the selection: range ends, the table rules, collapsed text, the
// anchor, the repaint of what changed and the refresh of what depends on it.
#include "layout/SelectionState.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "core/AttrAccess.h"
#include "core/Formats.h"
#include "document/DocumentServices.h"
#include "document/Paragraph.h"
#include "document/Shapes.h"
#include "document/TableRows.h"
#include "layout/CaretAndScroll.h"
#include "layout/Pagination.h"
#include "layout/SelectionQueries.h"
#include "layout/SelectionServices.h"
#include "layout/StoryRanges.h"
#include "layout/ViewGeometry.h"

namespace qm {
namespace {

// Turns a requested range into the stored selection and refreshes what follows from it. Select
// puts the ends in order, stores the range alone or beside the snapshot in AddSelectionBuffer, and
// fits it to table cells and rows. SelectionChanged then takes out hidden text and renews the
// view's formats and shape lists, and last the changed area is repainted. The order matters,
// because the table rules can replace one range by several and hidden text can remove part of it.
// The selection, its anchor and the view's buffers are shared state that these functions alter in
// place.
bool HasTables(const TDoc& doc) { return doc.Flag(kFlagHoldsTables); }

TDocPos CellStart(const TDoc& doc, std::int32_t paragraph) {
  return MakePos(CellFirstPar(doc, paragraph), 0);
}

// The offset equals the length of the cell's last paragraph, the same upper limit
// NormalizeRangeEnds clamps to, so the two can be compared for equality.
TDocPos CellEnd(const TDoc& doc, std::int32_t paragraph) {
  const std::int32_t last = CellLastPar(doc, paragraph);
  return MakePos(last, GetParLength(doc, last));
}

TDocPos RowStart(const TDoc& doc, std::int32_t paragraph) {
  return MakePos(RowFirstPar(doc, paragraph), 0);
}

TDocPos RowEnd(const TDoc& doc, std::int32_t paragraph) {
  const std::int32_t last = RowLastPar(doc, paragraph);
  return MakePos(last, GetParLength(doc, last));
}

// Two cells are the same when their first paragraphs are; a paragraph outside tables never
// matches, not even itself.
bool SameCell(const TDoc& doc, std::int32_t a, std::int32_t b) {
  return IsTablePar(doc, a) && IsTablePar(doc, b) && CellFirstPar(doc, a) == CellFirstPar(doc, b);
}

bool SameRow(const TDoc& doc, std::int32_t a, std::int32_t b) {
  return IsTablePar(doc, a) && IsTablePar(doc, b) && RowFirstPar(doc, a) == RowFirstPar(doc, b);
}

bool IsWholeTable(const TDoc& doc, const TDocRange& range) {
  const std::int32_t p = range.start.paragraph;
  if (!IsTablePar(doc, p) || range.start.offset != 0 || TableFirstPar(doc, p) != p) return false;
  const std::int32_t last = TableLastPar(doc, p);
  return range.end.paragraph == last && range.end.offset == GetParLength(doc, last);
}

// The cells of the rows from the start's to the end's whose extent meets
// the horizontal extent, one range each.
void AppendColumnCells(const TDoc& doc, std::int32_t startPar, std::int32_t endPar,
                       std::pair<std::int32_t, std::int32_t> extent, TCompoundFragment& out) {
  // Goes cell by cell: p jumps to the cell's last paragraph at the end of each pass, so the
  // increment lands on the next cell or on the row end, which is skipped.
  for (std::int32_t p = RowFirstPar(doc, startPar); p <= RowLastPar(doc, endPar); ++p) {
    if (IsRowEnd(doc, p)) continue;
    const std::int32_t last = CellLastPar(doc, p);
    const auto [left, right] = CellXExtent(doc, p);
    // Strict comparisons leave out cells that only touch the extent's edge. With an extent of 100
    // to 300, a cell from 300 to 400 is not taken, while one from 200 to 400 is taken whole.
    if (left < extent.second && right > extent.first) {
      TDocRange cell;
      MakeRange(cell, p, 0, last, GetParLength(doc, last));
      out.Insert(out.Count(), cell);
    }
    p = last;
  }
}

// The table rules for one selected range; block selections replace it by
// their cells, appended to the selection.
void AdjustRangeToCells(TDoc& doc, int index) {
  TCompoundFragment& selection = doc.Selection;
  TDocRange range = selection.Range(index);
  NormalizeRangeEnds(doc, range, true);
  TDocPos& s = range.start;
  TDocPos& e = range.end;
  // A range that reaches the end of its cell and began in that cell takes the whole cell, so its
  // start moves back to the cell's start.
  if (IsTablePar(doc, e.paragraph) && ComparePos(e, CellEnd(doc, e.paragraph)) == 0 &&
      SameCell(doc, s.paragraph, e.paragraph)) {
    s = CellStart(doc, e.paragraph);
  }
  const bool startInTable = IsTablePar(doc, s.paragraph);
  const bool endInTable = IsTablePar(doc, e.paragraph);
  // With neither end in a table the range stays as it is, even when a whole table lies between the
  // ends.
  if (s.paragraph == e.paragraph || (!startInTable && !endInTable)) {
    selection.Range(index) = range;
    return;
  }
  // A block needs both ends in ordinary cells of one table; an end on a row-end mark selects whole
  // rows further down instead.
  const bool block = startInTable && endInTable && InSameTable(doc, s.paragraph, e.paragraph) &&
                     !IsRowEnd(doc, s.paragraph) && !IsRowEnd(doc, e.paragraph);
  if (block) {
    if (!SameCell(doc, s.paragraph, e.paragraph)) {
      // The end's cell may lie left of the start's, so the extent takes the smaller left and the
      // larger right edge: cells at 200 to 300 and 0 to 100 give 0 to 300.
      const auto a = CellXExtent(doc, s.paragraph);
      const auto b = CellXExtent(doc, e.paragraph);
      TCompoundFragment cells;
      cells.SetCount(0);
      AppendColumnCells(doc, s.paragraph, e.paragraph,
                        {std::min(a.first, b.first), std::max(a.second, b.second)}, cells);
      // The cells go to the end of the list while the caller counts its index down, so the ranges
      // still to be handled keep their indexes and the new cells are not adjusted again.
      selection.Delete(index);
      for (const TDocRange& cell : cells.Ranges()) selection.Insert(selection.Count(), cell);
      return;
    }
    selection.Range(index) = range;
    return;
  }
  // Here one end is outside the table, the ends are in different tables, or one is on a row end.
  // Each end in a table then widens to its full row, so no row is cut.
  if (startInTable) s = RowStart(doc, s.paragraph);
  if (endInTable) e = RowEnd(doc, e.paragraph);
  selection.Range(index) = range;
}

// Whether two neighbouring ranges may become one under the table rules.
bool CanMergeTableRanges(const TDoc& doc, const TDocRange& p, const TDocRange& r, int pass) {
  // Pass 0 joins within a row: two pieces of one cell, or neighbours that together run from the
  // start of one cell to the end of another. Pass 1 joins whole rows with each other or with the
  // text around the table.
  if (pass == 0) {
    if (!IsTablePar(doc, p.end.paragraph) || !IsTablePar(doc, r.start.paragraph)) return false;
    if (SameCell(doc, p.start.paragraph, r.start.paragraph) &&
        SameCell(doc, p.end.paragraph, r.end.paragraph))
      return true;
    return SameRow(doc, p.start.paragraph, r.end.paragraph) &&
           ComparePos(p.start, CellStart(doc, p.start.paragraph)) == 0 &&
           ComparePos(r.end, CellEnd(doc, r.end.paragraph)) == 0;
  }
  // The earlier range must finish its last row and cover it from the row's start; otherwise a
  // partly selected row would merge with what follows it.
  if (IsTablePar(doc, p.end.paragraph)) {
    if (ComparePos(p.end, RowEnd(doc, p.end.paragraph)) != 0) return false;
    if (ComparePos(p.start, RowStart(doc, p.end.paragraph)) > 0) return false;
  }
  if (!IsTablePar(doc, r.start.paragraph)) return true;
  return ComparePos(r.start, RowStart(doc, r.start.paragraph)) == 0 &&
         ComparePos(r.end, RowEnd(doc, r.start.paragraph)) >= 0;
}

void MergeNeighbours(TDoc& doc, TCompoundFragment& f, int pass) {
  // Works from the back, so a merged range can merge again with the one before it: whole
  // paragraphs 3, 4 and 5 become 4 to 5, then 3 to 5. The ranges must already be in document
  // order.
  for (int i = f.Count() - 1; i >= 1; --i) {
    const TDocRange& p = f.Range(i - 1);
    const TDocRange& r = f.Range(i);
    // Neighbours are ranges that meet at a paragraph boundary: the earlier one reaches its
    // paragraph's end and the later one starts at offset 0 of the next.
    if (r.start.offset != 0 || r.start.paragraph != p.end.paragraph + 1) continue;
    if (p.end.offset != GetParLength(doc, p.end.paragraph)) continue;
    // The last paragraph of one story and the first of the next have adjacent numbers but must
    // stay separate ranges.
    if (doc.StoryOfPar(p.end.paragraph) != doc.StoryOfPar(r.start.paragraph)) continue;
    const bool plain = !HasTables(doc) ||
                       (!IsTablePar(doc, p.end.paragraph) && !IsTablePar(doc, r.start.paragraph));
    if (!plain && !CanMergeTableRanges(doc, p, r, pass)) continue;
    f.Range(i - 1).end = r.end;
    f.Delete(i);
  }
}

std::vector<TDocRange> CollapsedRuns(TDoc& doc) {
  return SelectionServices().collapsedRanges.Call(doc).value_or(std::vector<TDocRange>{});
}

// The selection change repainted: the difference of two single ranges,
// else the span from the earlier start to the later end.
void RepaintSelectionChange(TDoc& doc, const TCompoundFragment& old, bool oldKept) {
  const TCompoundFragment& now = doc.Selection;
  TPooledFragment area(NewFragment());
  area->SetCount(0);
  // Without the old ranges there is nothing to compare with, so the new selection is repainted
  // whole, and nothing when it is empty.
  if (!oldKept) {
    if (HasSelection(doc)) RepaintFragment(doc, now);
    return;
  }
  if (!HasSelection(doc)) {
    RepaintFragment(doc, old);
    return;
  }
  if (old.Count() == 1 && now.Count() == 1) {
    const TDocRange& a = old.Range(0);
    const TDocRange b = FragmentBounds(now);
    // An old selection of one inline picture that the new range encloses would be missing from the
    // difference, so the whole new range is repainted to include the picture.
    if (RangeIsInlineShape(doc, a) && ComparePos(b.start, a.start) <= 0 &&
        ComparePos(b.end, a.end) >= 0) {
      area->Insert(0, b);
    } else {
      TDocRange first, second;
      const int pieces = RangeDifference(first, second, a, b);
      if (pieces >= 1) area->Insert(0, first);
      if (pieces == 2) area->Insert(1, second);
    }
  } else {
    const TDocRange a = FragmentBounds(old);
    const TDocRange b = FragmentBounds(now);
    TDocRange span;
    MakeRangeBetween(span, ComparePos(a.start, b.start) <= 0 ? a.start : b.start,
                     ComparePos(a.end, b.end) >= 0 ? a.end : b.end);
    area->Insert(0, span);
  }
  if (area->Count() > 0) RepaintFragment(doc, *area);
}

}  // namespace

bool HasSelection(const TDoc& document) { return !IsFragmentEmpty(&document.Selection); }

// Gives a range one agreed form, so that the same text is not described by different ends. A
// paragraph number outside the document makes the range empty at the document's start instead of
// being clamped.
void NormalizeRangeEnds(const TDoc& document, TDocRange& range, bool keepTableEnds) {
  TDocPos& s = range.start;
  TDocPos& e = range.end;
  const std::int32_t count = document.ParCount();
  if (s.paragraph < 0 || e.paragraph < 0 || s.paragraph >= count || e.paragraph >= count) {
    s.paragraph = s.offset = e.paragraph = e.offset = 0;
    return;
  }
  s.offset = std::clamp(s.offset, 0, GetParLength(document, s.paragraph));
  e.offset = std::clamp(e.offset, 0, GetParLength(document, e.paragraph));
  if (ComparePos(e, s) < 0) std::swap(s, e);
  // A start after a paragraph's last character moves to the next paragraph, but not out of a table
  // cell: from a cell's last paragraph it would land in the next cell.
  if (s.offset == GetParLength(document, s.paragraph) && s.paragraph + 1 < count &&
      (!IsTablePar(document, s.paragraph) || CellLastPar(document, s.paragraph) != s.paragraph)) {
    s.paragraph += 1;
    s.offset = 0;
  }
  // An end before a paragraph's first character moves back to the end of the paragraph before, so
  // (5, 0) becomes paragraph 4 at its full length. keepTableEnds stops this in tables, where it
  // could shift the end into another cell.
  if (e.offset == 0 && e.paragraph > 0 && !(keepTableEnds && IsTablePar(document, e.paragraph))) {
    e.paragraph -= 1;
    e.offset = GetParLength(document, e.paragraph);
  }
  // The two moves can cross. With paragraph 3 of length 12 outside a table, (3, 12) to (4, 0)
  // becomes a start of (4, 0) and an end of (3, 12); the range then turns empty at (4, 0).
  if (ComparePos(e, s) < 0) e = s;
}

void NormalizeSelection(TDoc& document, TCompoundFragment& fragment) {
  for (int i = 0; i < fragment.Count(); ++i) {
    TDocRange& r = fragment.Range(i);
    // A range within a cell's last paragraph that reaches the cell's end is widened to the whole
    // cell, also over the cell's earlier paragraphs; row ends are left alone.
    const std::int32_t p = r.start.paragraph;
    if (p == r.end.paragraph && IsTablePar(document, p) &&
        r.end.offset == GetParLength(document, p) && CellLastPar(document, p) == p &&
        !IsRowEnd(document, p)) {
      r.start = CellStart(document, p);
    }
  }
  fragment.Normalize();
  // Pass 0 comes first because the cells it joins can complete the rows that pass 1 requires.
  MergeNeighbours(document, fragment, 0);
  if (HasTables(document)) MergeNeighbours(document, fragment, 1);
}

void AdjustSelectionToCells(TDoc& document) {
  TCompoundFragment& selection = document.Selection;
  if (!HasSelection(document)) return;
  if (selection.Count() == 1 && IsWholeTable(document, selection.Range(0))) return;
  // Counts down because AdjustRangeToCells may delete the range at i and append cells behind it.
  // Cells produced by overlapping blocks are then brought together by NormalizeSelection.
  for (int i = selection.Count() - 1; i >= 0; --i) AdjustRangeToCells(document, i);
  NormalizeSelection(document, selection);
  if (IsFragmentEmpty(&selection)) ClearFragment(selection);
}

bool SameFragments(TDoc& document, const TCompoundFragment& a, const TCompoundFragment& b) {
  // Both are normalized as copies, so fragments split differently over the same text can compare
  // equal and the arguments stay unchanged.
  TCompoundFragment x(a), y(b);
  NormalizeSelection(document, x);
  NormalizeSelection(document, y);
  return x.Equals(y);
}

void Select(TDoc& document, std::int32_t startParagraph, std::int32_t startOffset,
            std::uint32_t flags, std::int32_t endOffset, std::int32_t endParagraph) {
  TDocView& view = ViewOf(document);
  const bool hadSelection = HasSelection(document);
  // The old selection is needed only to repaint the difference, and must be copied before the
  // selection is overwritten below.
  const bool keepOld = !(flags & (kSelectReplace | kSelectQuiet));
  TCompoundFragment old;
  if (keepOld) old = document.Selection;

  TDocRange range;
  MakeRange(range, startParagraph, startOffset, endParagraph, endOffset);
  const TDocPos& anchor = document.SelectionAnchor;
  // An anchor within the new range or at either end stays, which lets a selection grow backwards:
  // with the anchor at (2, 5), selecting (2, 1) to (2, 5) keeps it at the end. Otherwise it moves
  // to the given start, as it does when nothing was selected.
  if (!hadSelection || ComparePos(anchor, range.start) < 0 || ComparePos(anchor, range.end) > 0) {
    document.SelectionAnchor = MakePos(startParagraph, startOffset);
  }
  NormalizeRangeEnds(document, range, true);
  range.start.lineHint = INT_MAX;

  TCompoundFragment& selection = document.Selection;
  // kSelectReplace wins over kSelectAddFragment. The buffer is cleared, so that a later addition
  // cannot bring back ranges of an abandoned selection.
  if ((flags & kSelectReplace) || !(flags & kSelectAddFragment)) {
    selection.SetCount(0);
    selection.Insert(0, range);
    ClearFragment(view.AddSelectionBuffer);
  } else {
    // Adding starts again from the snapshot rather than from the present selection, so repeated
    // calls while one range is being extended replace that range and do not pile up its earlier
    // forms.
    AssignFragment(selection, view.AddSelectionBuffer);
    if (IsFragmentEmpty(&selection)) selection.SetCount(0);
    selection.Insert(0, range);
  }
  AdjustSelectionToCells(document);
  if (IsFragmentEmpty(&selection)) ClearFragment(selection);

  // Runs before the repaint because it may remove hidden text from the selection. A quiet call
  // skips it, leaving the view's formats and shape lists as they were.
  if (!(flags & kSelectQuiet)) SelectionChanged(document);
  if (!document.Flag(kFlagSelectionRepaintHeld)) RepaintSelectionChange(document, old, keepOld);

  if (!document.Flag(kFlagKeepFindMatch)) {
    SelectionServices().clearFindMarks.Call(document);
  }
  document.StatsScanPar = 0x7FFFFFFF;
  if (!(flags & kSelectNoUiUpdate)) {
    document.NotifyStateChanged();
  }
}

void SelectRange(TDoc& document, const TDocRange& range, std::uint32_t flags) {
  Select(document, range.start.paragraph, range.start.offset, flags, range.end.offset,
         range.end.paragraph);
}

// An end past the paragraph's length is clamped in Select, so the selection does not run into the
// next paragraph.
void SelectChars(TDoc& document, std::int32_t paragraph, std::int32_t offset, std::uint32_t flags,
                 std::int32_t length) {
  Select(document, paragraph, offset, flags, offset + length, paragraph);
}

void SelectWordRange(TDoc& document, const TParSpan& span, std::uint32_t flags) {
  SelectChars(document, span.pos.paragraph, span.pos.offset, flags, span.count);
}

void SelectAll(TDoc& document) { SelectRange(document, CurrentStoryRange(document), 0); }

// Selects an empty range at the document's start, so the old selection is handled by Select's
// usual steps. The anchor ends up at (0, 0) as well; a caller that needs it elsewhere must set it
// afterwards.
void Deselect(TDoc& document, std::uint32_t flags) {
  if (HasSelection(document)) SelectChars(document, 0, 0, flags, 0);
}

// Bypasses Select, so the anchor stays and the refresh, the notification and a full repaint are
// done here. With nothing selected the whole story becomes selected.
void InvertSelection(TDoc& document) {
  ComplementFragment(document, document.Selection, CurrentStoryRange(document));
  SelectionChanged(document);
  document.NotifyStateChanged();
  Repaint(document);
}

// Must run before ranges are added with kSelectAddFragment, since Select rebuilds the selection
// from this buffer.
void SnapshotSelection(TDoc& document) {
  TCompoundFragment& buffer = ViewOf(document).AddSelectionBuffer;
  AssignFragment(buffer, document.Selection);
  SplitAtCells(document, buffer);
}

// Moves only the anchor and the caret; the selection itself is not cleared here. It reads the
// first range unchecked, so the fragment must hold one.
void CollapseToSelStart(TDoc& document) {
  const TDocPos start = document.Selection.Range(0).start;
  document.SelectionAnchor = MakePos(start.paragraph, start.offset);
  TDocPos caret = document.SelectionAnchor;
  caret.lineHint = INT_MAX;
  // The layout must reach the position before the caret is set there.
  LayOutToPos(document, caret, false);
  SetCaret(document, caret, 0);
}

void SnapAnchorToSelection(TDoc& document) {
  if (!HasSelection(document)) return;
  TDocPos& anchor = document.SelectionAnchor;
  const TCompoundFragment& selection = document.Selection;
  for (int i = selection.Count() - 1; i >= 0; --i) {
    const TDocRange& r = selection.Range(i);
    if (!PosInRangeInclusive(anchor, r)) continue;
    if (ComparePos(anchor, r.start) == 0 || ComparePos(anchor, r.end) == 0) return;
    const bool onePar = r.start.paragraph == r.end.paragraph;
    // Distance counts characters within one paragraph, otherwise whole paragraphs, and a tie goes
    // to the start. In (2, 3) to (2, 11) an anchor at (2, 9) is 6 from the start and 2 from the
    // end, so it moves to (2, 11).
    const std::int32_t toStart =
        onePar ? anchor.offset - r.start.offset : anchor.paragraph - r.start.paragraph;
    const std::int32_t toEnd =
        onePar ? r.end.offset - anchor.offset : r.end.paragraph - anchor.paragraph;
    anchor = MakePos((toStart <= toEnd ? r.start : r.end).paragraph,
                     (toStart <= toEnd ? r.start : r.end).offset);
    return;
  }
  // The anchor lies in none of the ranges, so it falls back to the start of the first.
  anchor = MakePos(selection.Range(0).start.paragraph, selection.Range(0).start.offset);
}

void SelectionChanged(TDoc& document) {
  TDocView& view = ViewOf(document);
  if (!document.Flag(kFlagKeepShapeSelection) && !document.SelectedShapes.empty()) {
    document.SelectedShapes.clear();
    SetIdleDelay(document, 0);
  }
  view.AnchoredShapes.clear();
  // Matters when kFlagKeepShapeSelection kept the list: a shape whose anchor paragraph is wholly
  // selected goes with the text and is no longer selected on its own.
  std::erase_if(document.SelectedShapes, [&](const TShape* shape) {
    return shape->paragraph && ParWhollySelected(document, shape->paragraph->Index());
  });
  CheckEditedShape(document);

  // Two versions of the selection are kept when headings are collapsed: this copy grows by the
  // hidden text, while document.Selection loses it. If paragraph 4 is selected whole and 5 to 8
  // are hidden below it, the copy covers 4 to 8 and the selection stays at 4.
  AssignFragment(view.SelectionWithCollapsed, document.Selection);
  if (HasSelection(document)) {
    if (!CollapsedRuns(document).empty()) {
      IncludeCollapsedText(document, view.SelectionWithCollapsed);
      ExcludeCollapsed(document, document.Selection);
      if (!HasSelection(document)) ClearFragment(view.SelectionWithCollapsed);
    }
    // Read after hidden text is taken out, so formats of paragraphs that do not show have no
    // influence.
    view.CurrentParFormat = ParFormatOfFragment(document, document.Selection);
    view.TypingFormat = CharFormatOfFragment(document, document.Selection);
  } else {
    view.CurrentParFormat = document.Par(document.Caret.paragraph).format;
    if (!document.Flag(kFlagTypingFormatLocked))
      view.TypingFormat = CharFormatAt(document, document.Caret);
  }
  if (!document.Flag(kFlagKeepFindMatch)) {
    SelectionServices().clearFindMarks.Call(document);
  }
  if (HasSelection(document) && HasPositionedShapes(document))
    view.AnchoredShapes = CollectAnchoredShapes(document, document.Selection);
}

bool IncludeCollapsedText(TDoc& document, TCompoundFragment& fragment) {
  const std::vector<TDocRange> runs = CollapsedRuns(document);
  bool changed = false;
  for (int i = 0; i < fragment.Count(); ++i) {
    TDocRange& r = fragment.Range(i);
    // Only a range that starts at a paragraph's start and reaches a paragraph's end takes hidden
    // text along; selecting part of a heading does not.
    if (r.start.offset != 0 || r.end.offset < GetParLength(document, r.end.paragraph)) continue;
    for (const TDocRange& run : runs) {
      // The runs come in order and the end moves as they are added, so a run that begins directly
      // after the one just taken is included too.
      if (run.start.paragraph != r.end.paragraph + 1) continue;
      r.end = MakePos(run.end.paragraph, GetParLength(document, run.end.paragraph));
      changed = true;
    }
  }
  if (changed) NormalizeSelection(document, fragment);
  return changed;
}

void ExcludeCollapsed(TDoc& document, TCompoundFragment& fragment) {
  const std::vector<TDocRange> runs = CollapsedRuns(document);
  if (runs.empty()) return;
  TCompoundFragment hidden;
  hidden.SetCount(0);
  for (const TDocRange& run : runs) {
    TDocRange whole;
    MakeRange(whole, run.start.paragraph, 0, run.end.paragraph,
              GetParLength(document, run.end.paragraph));
    hidden.Insert(hidden.Count(), whole);
  }
  // Notes whose references are hidden go with them.
  const auto& collapsed = SelectionServices().collapsedHeadingOf;
  for (int i = fragment.Count() - 1; i >= 0 && collapsed.Present(); --i) {
    const TDocRange& r = fragment.Range(i);
    // Note stories are numbered after the main text, so going backwards the loop can stop at the
    // first range that ends in the main story.
    if (r.end.paragraph <= document.StoryEnd(kStoryMain)) break;
    for (std::int32_t p = std::max(r.start.paragraph, document.StoryStart(kStoryFootnotes));
         p <= r.end.paragraph && p <= document.StoryEnd(kStoryEndnotes); ++p) {
      if (collapsed.Call(document, p).value_or(kNone) != kNone)
        hidden.Insert(hidden.Count(), ParRange(document, p));
    }
  }
  hidden.Normalize();
  fragment.Subtract(hidden);
  if (fragment.Count() == 0) ClearFragment(fragment);
  // Subtracting can leave ends on the wrong side of a paragraph boundary; table ends are pulled
  // back here too.
  for (int i = 0; i < fragment.Count(); ++i) NormalizeRangeEnds(document, fragment.Range(i), false);
  NormalizeSelection(document, fragment);
}

void SplitAtCells(TDoc& document, TCompoundFragment& fragment) {
  // New pieces are held aside, because inserting them now would make the loop visit them and could
  // move the range that r refers to.
  std::vector<TDocRange> added;
  for (int i = 0; i < fragment.Count(); ++i) {
    TDocRange& r = fragment.Range(i);
    // Cuts cells off the range from its end. For text in paragraph 10, cells 11 and 12 and row end
    // 13, cell 12 is cut off with 13 as a separate rest, then cell 11, and the range keeps
    // paragraph 10.
    for (std::int32_t p = r.end.paragraph; p >= r.start.paragraph; --p) {
      if (!IsTablePar(document, p) || IsRowEnd(document, p)) continue;
      const TDocPos start = CellStart(document, p);
      const TDocPos end = CellEnd(document, p);
      p = start.paragraph;
      // A cell is cut off when it starts after the range's start, or starts with it and ends
      // before the range does. A range inside one cell, or equal to it, stays whole.
      const bool startsAfter = ComparePos(start, r.start) > 0;
      const bool endsBefore = ComparePos(start, r.start) == 0 && ComparePos(end, r.end) < 0;
      if (!startsAfter && !endsBefore) continue;
      if (ComparePos(r.end, end) > 0) {
        TDocRange after;
        MakeRangeBetween(after, MakePos(end.paragraph + 1, 0), r.end);
        added.push_back(after);
      }
      TDocRange cell;
      MakeRangeBetween(cell, start, ComparePos(r.end, end) < 0 ? r.end : end);
      added.push_back(cell);
      // The cell stood at the range's start, so nothing is left in front of it; the range becomes
      // empty, its text having moved to the added pieces.
      if (start.paragraph == 0 || !startsAfter) {
        r.end = r.start;
        break;
      }
      r.end = MakePos(start.paragraph - 1, GetParLength(document, start.paragraph - 1));
    }
  }
  for (const TDocRange& r : added) fragment.Insert(fragment.Count(), r);
  NormalizeSelection(document, fragment);
}

// The fragment's ranges must be in order and within the given range, because the gaps are
// collected in one walk from each end to the next start.
void ComplementFragment(TDoc& document, TCompoundFragment& fragment, const TDocRange& range) {
  std::vector<TDocRange> gaps;
  TDocPos from = range.start;
  auto addGap = [&](TDocPos start, TDocPos end) {
    // Gap ends move off paragraph boundaries that belong to selected text. If paragraph 2 is
    // selected whole, the gap before it ends at the end of 1 and the gap after it starts at (3,
    // 0).
    if (start.paragraph < range.end.paragraph &&
        start.offset == GetParLength(document, start.paragraph)) {
      start = MakePos(start.paragraph + 1, 0);
    }
    if (end.offset == 0 && end.paragraph > range.start.paragraph) {
      end = MakePos(end.paragraph - 1, GetParLength(document, end.paragraph - 1));
    }
    // Between ranges that meet at a paragraph boundary the moved ends cross, which means an empty
    // gap.
    if (ComparePos(end, start) < 0) end = start;
    TDocRange gap;
    MakeRangeBetween(gap, start, end);
    gaps.push_back(gap);
  };
  if (!IsFragmentEmpty(&fragment)) {
    for (const TDocRange& r : fragment.Ranges()) {
      addGap(from, r.start);
      from = r.end;
    }
  }
  addGap(from, range.end);
  // Drops empty gaps but keeps the last remaining one, so the complement of a full selection is a
  // single empty range, not a fragment without ranges.
  for (std::size_t i = gaps.size(); i-- > 0 && gaps.size() > 1;) {
    if (IsRangeEmpty(gaps[i])) gaps.erase(gaps.begin() + static_cast<std::ptrdiff_t>(i));
  }
  fragment.SetCount(0);
  for (const TDocRange& gap : gaps) fragment.Insert(fragment.Count(), gap);
  SplitAtCells(document, fragment);
  NormalizeSelection(document, fragment);
}

void CheckEditedShape(TDoc& document) {
  TDocView& view = ViewOf(document);
  TShape* shape = view.EditedShape;
  if (!shape) return;
  const auto& selected = document.SelectedShapes;
  const bool stillSelected = std::find(selected.begin(), selected.end(), shape) != selected.end();
  const std::int32_t wrap = shape->props.wrapType;
  // Editing goes on only while the shape is selected and its wrap is tight or through; losing
  // either ends it. SelectionChanged calls this after updating SelectedShapes, so the test sees
  // the final list.
  if (stillSelected && (wrap == kWrapTight || wrap == kWrapThrough)) return;
  view.EditedShape = nullptr;
  SetIdleDelay(document, 0);
}

}  // namespace qm
