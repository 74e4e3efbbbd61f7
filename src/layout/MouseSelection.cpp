// Extending the selection under the mouse.
#include "layout/MouseSelection.h"

#include <algorithm>

#include "core/AttrAccess.h"
#include "document/DocumentServices.h"
#include "document/Paragraph.h"
#include "layout/Boxes.h"
#include "layout/CaretAndScroll.h"
#include "layout/LineGeometry.h"
#include "layout/Pagination.h"
#include "layout/SelectionServices.h"
#include "layout/SelectionState.h"
#include "layout/ViewGeometry.h"
#include "layout/WordsAndSentences.h"

namespace qm {

namespace {

// A level that is not set (kUndefined) counts as outside a table, just like level 0.
bool InTable(const TDoc& doc, std::int32_t paragraph) {
  const std::int32_t level = GetAttr(doc.Par(paragraph).format, kParTableLevel);
  return level != kUndefined && level != 0;
}

// The offset of a paragraph's mark: the place after its last character.
std::int32_t MarkOffset(const TDoc& doc, std::int32_t paragraph) {
  // A length of 6 gives offset 5; a length of 0 gives 0 instead of -1.
  return std::max(doc.Par(paragraph).length - 1, 0);
}

TDocRange SpanRange(const TParSpan& span) {
  TDocRange r;
  RangeOfSpan(r, span.pos, span.count);
  return r;
}

TDocRange PointRange(const TDocPos& p) { return {p, p}; }

// Layout runs before the caret is set, on a copy, so the caller's position stays as it was.
void PutCaret(TDoc& doc, const TDocPos& at) {
  TDocPos p = at;
  LayOutToPos(doc, p, false);
  SetCaret(doc, p, kCaretWithinLine);
}

// Select with the add mode of a Ctrl drag: the fragments collected before
// stay, the new range joins them.
void SelectWithMode(TDoc& doc, const TDocRange& range, bool add) {
  if (add) {
    TDocView& view = ViewOf(doc);
    // An empty buffer means nothing has been collected yet, so the current selection is captured
    // first as the base that the new range joins.
    if (IsFragmentEmpty(&view.AddSelectionBuffer)) SnapshotSelection(doc);
    const TCompoundFragment buffer = view.AddSelectionBuffer;
    SelectRange(doc, range, kSelectAddFragment);
    // Selecting empties nothing it is told to add to.
    view.AddSelectionBuffer = buffer;
  } else {
    SelectRange(doc, range, 0);
  }
}

void Remember(TDoc& doc) { SelectionServices().rememberEditPosition.Call(doc); }

// Selects from the word at the anchor to the word at the position, in either direction. Both ends
// are first moved off paragraph edges, then widened to words, then joined. The adjusted anchor is
// only used for this calculation; the document's own anchor is put back at the end.
void ExtendByWords(TDoc& doc, TMouseSelection& state, const TDocPos& position, bool add) {
  const TDocPos savedAnchor = doc.SelectionAnchor;
  TDocPos a = savedAnchor;
  TDocPos p = position;
  const bool forward = ComparePos(a, p) < 0;
  if (forward) {
    // Going forward, an anchor on a paragraph's mark starts at the next paragraph instead: offset
    // 5 in a paragraph of length 6 becomes offset 0 of the following one. The position is treated
    // the other way round, stepping back from offset 0 to the previous mark, except in a table.
    if (a.offset >= MarkOffset(doc, a.paragraph) && a.paragraph + 1 < doc.ParCount()) {
      a = MakePos(a.paragraph + 1, 0);
    }
    if (p.offset == 0 && p.paragraph > 0 && !InTable(doc, p.paragraph)) {
      p = MakePos(p.paragraph - 1, MarkOffset(doc, p.paragraph - 1));
    }
  } else {
    if (a.offset == 0 && a.paragraph > 0 && !InTable(doc, a.paragraph)) {
      a = MakePos(a.paragraph - 1, MarkOffset(doc, a.paragraph - 1));
    }
    if (p.offset >= MarkOffset(doc, p.paragraph) && p.paragraph + 1 < doc.ParCount()) {
      p = MakePos(p.paragraph + 1, 0);
    }
  }
  const bool doubleClicked = state.unit == kUnitWords;
  // After a double click the word stored in the state is used as it is, so it stays selected
  // whichever way the drag goes.
  TDocRange anchorWord = doubleClicked ? state.wordRange : SpanRange(WordAt(doc, a));
  if (!doubleClicked && IsRangeEmpty(anchorWord)) anchorWord = PointRange(a);
  // An anchor on the edge its word turns towards the drag takes in none of that word: with a word
  // at 4 to 9 and a forward drag from 9, only the point 9 counts.
  if (!doubleClicked && ComparePos(forward ? anchorWord.end : anchorWord.start, a) == 0) {
    anchorWord = PointRange(a);
  }
  TDocRange posWord = SpanRange(WordAt(doc, p));
  // A position that has only touched the near edge of a word does not take the word yet; it must
  // go inside first.
  if (IsRangeEmpty(posWord) || ComparePos(forward ? posWord.start : posWord.end, p) == 0) {
    posWord = PointRange(p);
  }
  TDocRange range;
  // The union of both words: 4 to 9 and 15 to 20 give 4 to 20.
  range.start = ComparePos(anchorWord.start, posWord.start) <= 0 ? anchorWord.start : posWord.start;
  range.end = ComparePos(anchorWord.end, posWord.end) >= 0 ? anchorWord.end : posWord.end;
  // While both ends are inside one word, only the letters between them are selected, not the whole
  // word.
  if (!doubleClicked && SameRange(anchorWord, posWord)) MakeRangeBetween(range, a, p);
  // Moving back inside the word last reached: the edge follows letter by letter.
  const TDocPos& last = state.lastExtension;
  // An undefined paragraph means there is no earlier step to compare with. Example going forward:
  // the word is 15 to 20, the last step was at 18 and the position is now 17, so the range ends at
  // 17 instead of 20. Moving on to 18 again snaps the end back to 20.
  if (last.paragraph != kUndefined && !IsRangeEmpty(posWord) &&
      PosInRangeInclusive(last, posWord) && !SameRange(anchorWord, posWord)) {
    if (forward && ComparePos(p, last) < 0) range.end = p;
    if (!forward && ComparePos(p, last) > 0) range.start = p;
  }
  state.lastExtension = p;
  const TCompoundFragment& selection = doc.Selection;
  // A single range that already matches is not selected again, which also leaves the caret alone.
  if (selection.Count() > 1 || add || !SameRange(range, selection.Range(0))) {
    SelectWithMode(doc, range, add);
    if (IsRangeEmpty(range)) {
      PutCaret(doc, savedAnchor);
    } else {
      PutCaret(doc, forward ? range.end : range.start);
    }
  }
  // The next mouse move must measure from the original anchor, not from a word edge or wherever
  // selecting left it.
  doc.SelectionAnchor = savedAnchor;
}

// The first character of the line holding the position and the place
// after its last.
TDocRange LineRangeAt(TDoc& doc, const TDocPos& position) {
  // The line hint is read from the copy after layout. If no line is found, the result is an empty
  // range at the position.
  TDocPos p = position;
  LayOutToPos(doc, p, false);
  TDocRange range{p, p};
  if (TLine* line = GetLine(doc, p.paragraph, p.lineHint)) GetLineRange(*line, range);
  return range;
}

}  // namespace

void ExtendSelectionTo(TDoc& document, TMouseSelection& state, const TDocPos& position, bool add,
                       bool wholeWords) {
  if (wholeWords || state.unit == kUnitWords) {
    ExtendByWords(document, state, position, add);
  } else {
    TDocRange range;
    MakeRangeBetween(range, document.SelectionAnchor, position);
    // Kept because selecting may move the document's anchor; it is restored before the caret is
    // placed.
    const TDocPos anchor = document.SelectionAnchor;
    if (ComparePos(anchor, position) > 0) MakeRangeBetween(range, position, anchor);
    SelectWithMode(document, range, add);
    document.SelectionAnchor = anchor;
    PutCaret(document, HasSelection(document) ? position : anchor);
  }
  Remember(document);
}

void ExtendSelectionByUnit(TDoc& document, TMouseSelection& state, const TDocPos& position,
                           bool add, bool wholeWords) {
  const TDocPos a = document.SelectionAnchor;
  const bool anchorFirst = ComparePos(a, position) <= 0;
  switch (state.unit) {
    case kUnitChars:
    case kUnitWords:
    case kUnitCells:
    case kUnitColumns:
    case kUnitRows: {
      // Back at the press point with the anchor before it: the anchor's side holds.
      if (state.unit == kUnitChars && state.pressPos.paragraph != kUndefined &&
          ComparePos(position, state.pressPos) == 0 && ComparePos(a, position) < 0) {
        // Without whole words, passing the anchor as the position gives an empty range, so the
        // caret returns to the anchor.
        ExtendSelectionTo(document, state, a, add, wholeWords);
      } else {
        ExtendSelectionTo(document, state, position, add, wholeWords);
      }
      return;
    }
    case kUnitLines: {
      const TDocRange la = LineRangeAt(document, a);
      const TDocRange lx = LineRangeAt(document, position);
      const bool first = ComparePos(la.start, lx.start) <= 0;
      const TDocRange range{first ? la.start : lx.start, first ? lx.end : la.end};
      SelectWithMode(document, range, add);
      document.SelectionAnchor = a;
      PutCaret(document, first ? lx.end : lx.start);
      return;
    }
    case kUnitParagraphs: {
      const std::int32_t from = std::min(a.paragraph, position.paragraph);
      const std::int32_t to = std::max(a.paragraph, position.paragraph);
      TDocRange range;
      // The range runs to the full length and so includes the last paragraph's mark, while the
      // caret below stops in front of that mark.
      MakeRange(range, from, 0, to, document.Par(to).length);
      SelectWithMode(document, range, add);
      document.SelectionAnchor = a;
      PutCaret(document, anchorFirst ? MakePos(position.paragraph, MarkOffset(document, to))
                                     : MakePos(position.paragraph, 0));
      return;
    }
    case kUnitSentences: {
      const TDocRange sx = SentenceAt(document, position);
      const TDocRange sa = SentenceAt(document, a);
      const bool first = ComparePos(sa.start, sx.start) <= 0;
      const TDocRange range{first ? sa.start : sx.start, first ? sx.end : sa.end};
      if (SameRange(range, document.Selection.Range(0)) && !add) return;
      SelectWithMode(document, range, add);
      document.SelectionAnchor = a;
      PutCaret(document, first ? range.end : range.start);
      return;
    }
    default:
      ExtendSelectionTo(document, state, position, add, wholeWords);
  }
}

// Rebuilds the whole block on each change, with one range per line between the anchor corner and
// the position. The anchor position and its x must already be in the state.
void UpdateBlockSelection(TDoc& document, TMouseSelection& state, const TDocPos& position,
                          std::int32_t lineX) {
  // The hint and x are compared too, because the pointer can change line or move sideways while
  // the text position stays the same.
  if (state.blockBuilt && ComparePos(position, state.blockCurrent) == 0 &&
      position.lineHint == state.blockCurrent.lineHint && lineX == state.blockCurrentX) {
    return;
  }
  state.blockBuilt = true;
  state.blockCurrent = position;
  state.blockCurrentX = lineX;
  const bool anchorFirst = ComparePos(state.blockAnchor, position) <= 0;
  const TDocPos& top = anchorFirst ? state.blockAnchor : position;
  const TDocPos& bottom = anchorFirst ? position : state.blockAnchor;
  // The sides are ordered separately from the text order: an anchor at 300 and a pointer at 120
  // give 120 to 300, even when dragging down.
  const std::int32_t left = std::min(state.blockAnchorX, lineX);
  const std::int32_t right = std::max(state.blockAnchorX, lineX);
  const bool anchorInTable = InTable(document, state.blockAnchor.paragraph);

  TCompoundFragment block;
  block.SetCount(0);
  for (std::int32_t p = top.paragraph; p <= bottom.paragraph; ++p) {
    // A block stays on the anchor's side of a table boundary; paragraphs on the other side are
    // left out.
    if (InTable(document, p) != anchorInTable) continue;
    TDocPos end = MakePos(p, 0);
    LayOutToPos(document, end, false);
    const TLineList& lines = document.Par(p).lines;
    for (TLine* line : lines) {
      if (p == top.paragraph && line->index < top.lineHint) continue;
      if (p == bottom.paragraph && line->index > bottom.lineHint) break;
      const TBox* box = BoxOfLine(*line);
      const std::int32_t margin = box ? box->ViewMargins.left : 0;
      std::int32_t first = 0, last = 0;
      EnsureWidths(*line);
      // The x values include the box's left margin, so it is taken off first: 120 with a margin of
      // 20 becomes 100.
      CharSpanInXRange(*line, left - margin, right - margin, first, last);
      if (last <= first) continue;  // a line too short for the block
      TDocRange range;
      // The span counts from the line's start: 3 to 8 on a line beginning at character 40 becomes
      // 43 to 48.
      MakeParRange(range, p, line->firstChar + first, line->firstChar + last);
      block.Insert(block.Count(), range);
    }
  }
  // When no line has characters within the block, a caret range keeps the selection from having no
  // ranges.
  if (block.Count() == 0) {
    TDocRange caret;
    MakeCaretRange(caret, position.paragraph, position.offset);
    block.Insert(0, caret);
  }
  // A single range is left as an ordinary selection.
  block.SetBlock(block.Count() > 1);
  document.Selection.Assign(block);
  SelectionChanged(document);
  document.NotifyStateChanged();
  Repaint(document);
}

}  // namespace qm
