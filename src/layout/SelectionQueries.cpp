// Selection and range queries, and bringing the selection into view.
#include "layout/SelectionQueries.h"

#include <algorithm>
#include <climits>

#include "core/AttrAccess.h"
#include "core/text/CharClasses.h"
#include "core/Styles.h"
#include "document/ContentStream.h"
#include "document/Fields.h"
#include "document/ObjectRefs.h"
#include "document/Paragraph.h"
#include "document/Shapes.h"
#include "document/TableRows.h"
#include "layout/CaretAndScroll.h"
#include "layout/DocumentPainting.h"
#include "layout/Pagination.h"
#include "layout/SelectionState.h"
#include "layout/StoryRanges.h"
#include "layout/ViewGeometry.h"

namespace qm {
namespace {

// Both paragraphs are known to be in tables before InSameTable compares them.
bool InSameTableAt(const TDoc& doc, std::int32_t a, std::int32_t b) {
  return IsTablePar(doc, a) && IsTablePar(doc, b) && InSameTable(doc, a, b);
}

// The note text objects (kind 2) of the document, by their start.
std::vector<TField*> NoteTexts(const TDoc& doc) {
  // Collected and sorted anew on each call. The pointers belong to the document's fields and must
  // not be kept once a field is removed.
  std::vector<TField*> notes;
  for (const auto& field : doc.Fields) {
    if (field->kind == kFieldNoteText) notes.push_back(field.get());
  }
  std::sort(notes.begin(), notes.end(),
            [](const TField* a, const TField* b) { return ComparePos(a->start, b->start) < 0; });
  return notes;
}

// Both ends of a note count as inside it. Where two notes share a position, the earlier one is
// returned, because the list is sorted by start.
const TField* NoteTextAt(const TDoc& doc, const TDocPos& position) {
  for (const TField* note : NoteTexts(doc)) {
    if (PosInRangeInclusive(position, note->Range())) return note;
  }
  return nullptr;
}

bool InNoteStory(const TDoc& doc, std::int32_t paragraph) {
  const int story = doc.StoryOfPar(paragraph);
  return story == kStoryFootnotes || story == kStoryEndnotes;
}

// Each paragraph part of the fragment: the paragraph and the offsets it covers.
template <typename F>
void ForEachPart(const TDoc& doc, const TCompoundFragment& fragment, F visit) {
  for (const TDocRange& r : fragment.Ranges()) {
    // Row-end paragraphs are visited too, and the end offset is exclusive. A last paragraph number
    // beyond the document is cut off here.
    for (std::int32_t p = r.start.paragraph; p <= r.end.paragraph && p < doc.ParCount(); ++p) {
      const std::int32_t from = p == r.start.paragraph ? r.start.offset : 0;
      const std::int32_t to = p == r.end.paragraph ? r.end.offset : GetParLength(doc, p);
      visit(p, from, to);
    }
  }
}

// Whether neither neighbour of the offset is a word character on both sides.
bool WordBoundary(const TParText& text, std::int32_t offset) {
  if (offset <= 0 || offset >= text.Length()) return true;
  // In "two words" offset 3 is a boundary, between a letter and the space, while offset 5 falls
  // between two letters and is not. The text's two ends count as boundaries.
  return IsNonWordChar(text[offset - 1]) != kWordChar || IsNonWordChar(text[offset]) != kWordChar;
}

// The bottom of the caret rectangle at the position, found by placing the
// caret there for a moment.
std::int32_t CaretBottomAt(TDoc& doc, const TDocPos& position) {
  const TDocPos saved = doc.Caret;
  TDocPos at = position;
  LayOutToPos(doc, at, false);
  doc.Caret = at;
  DrawCaret(doc);
  UpdateCaretPoint(doc);
  const std::int32_t bottom = CaretRect(doc).bottom;
  // Only the caret position is put back. The caret's rectangle and point still belong to the
  // probed place, so the caller has to recompute them, as ScrollToSelection does at its end.
  doc.Caret = saved;
  return bottom;
}

bool LastCharVisible(TDoc& doc, const TDocRange& range) {
  TDocRange last = range;
  if (range.end.offset > 0) {
    last.start = MakePos(range.end.paragraph, range.end.offset - 1);
  } else {
    // At a paragraph's front there is no character before the end, so the empty range at that
    // position is tested instead.
    last.start = range.end;
  }
  return IsRangeVisible(doc, last);
}

}  // namespace

bool HasSingleSelection(const TDoc& document) {
  return document.Selection.Count() == 1 && !IsRangeEmpty(document.Selection.Range(0));
}

// With several ranges selected this gives the caret, not the start of the first range.
TDocPos SelStartPos(const TDoc& document) {
  return HasSingleSelection(document) ? document.Selection.Range(0).start : document.Caret;
}

bool PosInSelection(const TDoc& document, const TDocPos& position) {
  return PosInFragment(position, document.Selection);
}

bool SelectionIsOneRange(TDoc& document) {
  // Normalizing changes the fragment, so it is done on a copy and the document's selection stays
  // as it is.
  TCompoundFragment copy(document.Selection);
  NormalizeSelection(document, copy);
  return copy.Count() == 1;
}

bool InTable(TDoc& document) {
  // The level comes from the view's cached paragraph format, so the answer is only as fresh as
  // that cache. An undefined level, as when the paragraphs differ, counts as outside a table.
  const std::int32_t level = GetAttr(ViewOf(document).CurrentParFormat, kParTableLevel);
  if (level == kUndefined || level <= 0) return false;
  if (!HasSelection(document)) return true;
  return InSameTableAt(document, document.Selection.Range(0).start.paragraph,
                       document.Selection.LastRange().end.paragraph);
}

// True when the fragment's two outer ends are in one table and no range stops partway through a
// cell. Tables between the outer ends are not compared.
bool FragmentInOneTable(const TDoc& document, const TCompoundFragment& fragment) {
  if (IsFragmentEmpty(&fragment)) return false;
  if (!InSameTableAt(document, fragment.Range(0).start.paragraph,
                     fragment.LastRange().end.paragraph)) {
    return false;
  }
  for (const TDocRange& r : fragment.Ranges()) {
    // A range that runs across cells is accepted as it stands; one that stays in a single cell
    // must reach the end of that cell's last paragraph.
    if (CellFirstPar(document, r.start.paragraph) != CellFirstPar(document, r.end.paragraph))
      continue;
    const std::int32_t last = CellLastPar(document, r.end.paragraph);
    if (r.end.paragraph != last || r.end.offset != GetParLength(document, last)) return false;
  }
  return true;
}

// Each paragraph that the ranges touch must be a row end; one ordinary cell paragraph among them
// makes this false.
bool SelectionIsRowEnd(TDoc& document) {
  if (!InTable(document) || !HasSelection(document)) return false;
  for (const TDocRange& r : document.Selection.Ranges()) {
    for (std::int32_t p = r.start.paragraph; p <= r.end.paragraph; ++p) {
      if (!IsRowEnd(document, p)) return false;
    }
  }
  return true;
}

bool CaretAtRowEnd(TDoc& document) {
  if (!InTable(document)) return false;
  if (!HasSelection(document)) return IsRowEnd(document, document.Caret.paragraph);
  return SelectionIsRowEnd(document);
}

// One range has to cover the paragraph from offset 0 to its length; two ranges that cover it
// between them do not count.
bool ParWhollySelected(const TDoc& document, std::int32_t paragraph) {
  if (!HasSelection(document)) return false;
  for (const TDocRange& r : document.Selection.Ranges()) {
    if (ComparePos(r.start, MakePos(paragraph, 0)) <= 0 &&
        ComparePos(r.end, MakePos(paragraph, GetParLength(document, paragraph))) >= 0) {
      return true;
    }
  }
  return false;
}

// The range must hold exactly one character, the picture character. Horizontal lines use that
// character as well, so they count here.
bool RangeIsInlineShape(const TDoc& document, const TDocRange& range) {
  return range.start.paragraph == range.end.paragraph &&
         range.end.offset == range.start.offset + 1 &&
         document.Par(range.start.paragraph).CharAt(range.start.offset) == kTextPicture;
}

bool ObjectSelected(const TDoc& document) {
  return HasSingleSelection(document) && RangeIsInlineShape(document, document.Selection.Range(0));
}

std::uint8_t CaretStory(const TDoc& document) {
  return static_cast<std::uint8_t>(document.StoryOfPar(document.Caret.paragraph));
}

std::uint8_t SelectionStory(const TDoc& document) {
  if (!HasSelection(document)) return CaretStory(document);
  const int story = document.StoryOfPar(document.Selection.Range(0).start.paragraph);
  for (const TDocRange& r : document.Selection.Ranges()) {
    // 255 stands for a mixed selection. Only the start of each range is looked at, so a range
    // counts for the story it begins in.
    if (document.StoryOfPar(r.start.paragraph) != story) return 255;
  }
  return static_cast<std::uint8_t>(story);
}

bool SelectionInSecondaryStory(const TDoc& document) {
  if (!HasSelection(document)) return InNoteStory(document, document.Caret.paragraph);
  for (const TDocRange& r : document.Selection.Ranges()) {
    if (InNoteStory(document, r.start.paragraph)) return true;
  }
  return false;
}

bool FragmentHasHeadings(const TDoc& document, const TCompoundFragment& fragment) {
  for (const TDocRange& r : fragment.Ranges()) {
    // The last paragraph counts even when the range ends at its offset 0.
    for (std::int32_t p = r.start.paragraph; p <= r.end.paragraph; ++p) {
      const std::int32_t id = document.Par(p).GetStyle().identifier;
      if (id >= kStyleHeading1 && id <= kStyleHeading9) return true;
    }
  }
  return false;
}

bool SelectionHasHeadings(const TDoc& document) {
  return FragmentHasHeadings(document, *SelectionOrCaretPar(document));
}

// Take a row with cells in paragraphs 4 and 5 and its row end in 6. Selecting all of paragraph 5
// cuts the row, because it starts after the row's front; selecting from the start of 4 to the end
// of 6 does not.
bool RangeCutsTableRow(const TDoc& document, const TDocRange& range) {
  const std::int32_t s = range.start.paragraph, e = range.end.paragraph;
  if (IsTablePar(document, s) && IsTablePar(document, e) &&
      CellFirstPar(document, s) == CellFirstPar(document, e)) {
    const std::int32_t last = CellLastPar(document, e);
    // Text selected inside one cell without reaching the cell's end is an ordinary text range and
    // cuts nothing.
    if (e < last || range.end.offset < GetParLength(document, last)) return false;
  }
  if (IsTablePar(document, s) &&
      ComparePos(range.start, MakePos(RowFirstPar(document, s), 0)) > 0) {
    return true;
  }
  if (IsTablePar(document, e)) {
    // The range must reach the end of the row's last paragraph, so one that ends in an earlier
    // cell, or just before the row's closing mark, still cuts the row.
    const std::int32_t rowEnd = RowLastPar(document, e);
    if (ComparePos(range.end, MakePos(rowEnd, GetParLength(document, rowEnd))) < 0) return true;
  }
  return false;
}

bool RangeIncludesNoteEnd(const TDoc& document, const TDocRange& range) {
  // Outside the note stories the answer is known without collecting and sorting the notes.
  if (!InNoteStory(document, range.start.paragraph) && !InNoteStory(document, range.end.paragraph))
    return false;
  for (const TField* note : NoteTexts(document)) {
    TDocPos last = note->end;
    // Steps back to the note's last character, so that a range counts only if it takes in that
    // character and not merely the position before it.
    if (last.offset > 0) last.offset -= 1;
    if (PosInRange(last, range)) return true;
  }
  return false;
}

bool SelectionIncludesNoteEnd(const TDoc& document) {
  for (const TDocRange& r : document.Selection.Ranges()) {
    if (RangeIncludesNoteEnd(document, r)) return true;
  }
  return false;
}

bool RangeSpansNotes(const TDoc& document, const TDocRange& range) {
  if (!InNoteStory(document, range.start.paragraph)) return false;
  // The end is judged by the front of its paragraph and not by its offset. Two positions that are
  // both outside any note compare equal and give false.
  return NoteTextAt(document, range.start) != NoteTextAt(document, MakePos(range.end.paragraph, 0));
}

bool SelectionSpansNotes(const TDoc& document) {
  for (const TDocRange& r : document.Selection.Ranges()) {
    if (RangeSpansNotes(document, r)) return true;
  }
  return false;
}

// The position meant is the one before the note's last character: for a note that ends at offset
// 12, offset 11 gives true and 12 gives false.
bool PosAtNoteEnd(const TDoc& document, const TDocPos& position) {
  const TField* note = NoteTextAt(document, position);
  return note && note->end.paragraph == position.paragraph &&
         note->end.offset == position.offset + 1;
}

std::vector<TField*> CollectNotes(const TDoc& document, int story) {
  std::vector<TField*> notes;
  for (TField* note : NoteTexts(document)) {
    if (document.StoryOfPar(note->start.paragraph) == story) notes.push_back(note);
  }
  return notes;
}

// Counts characters up to the offset, because the stream also holds tags that take up no offset.
// Gives null when the character there is no shape or the offset is past the end.
TShape* ShapeAt(const TDoc& document, const TDocPos& position) {
  const TPar& par = document.Par(position.paragraph);
  std::int32_t seen = 0;
  TContentWalker walker(par.content);
  for (TStreamItem item; walker.Next(item);) {
    if (!item.IsCharacter()) continue;
    if (seen++ == position.offset)
      return item.isTag && item.code == kTagShape ? ObjectFromRef<TShape>(item.value) : nullptr;
  }
  return nullptr;
}

std::int32_t CollectSelectedPictures(TDoc& document, std::vector<TShape*>* list,
                                     TCompoundFragment* fragment, std::uint32_t flags) {
  // Each match is counted even when neither list nor fragment is given, so a caller can ask for
  // the number alone.
  std::int32_t count = 0;
  const std::uint16_t wanted =
      static_cast<std::uint16_t>(((flags & kCollectPictures) ? kParHasInlinePicture : 0) |
                                 ((flags & kCollectHorizontalLines) ? kParHasHorizontalLine : 0));
  ForEachPart(document, document.Selection,
              [&](std::int32_t p, std::int32_t from, std::int32_t to) {
                TPar& par = document.Par(p);
                // The paragraph's flags are read just below, so its formats are resolved first.
                // The flags let paragraphs without a wanted picture be skipped unscanned.
                par.ResolveFormats();
                if (!(par.flags & wanted)) return;
                for (std::int32_t i = from; i < to; ++i) {
                  if (par.CharAt(i) != kTextPicture) continue;
                  TShape* shape = ShapeAt(document, MakePos(p, i));
                  if (!shape) continue;
                  // The paragraph's flags only say what it holds somewhere, so each shape is
                  // tested again for its own kind.
                  const bool line = shape->IsHorizontalLine();
                  if (!(line ? (flags & kCollectHorizontalLines) : (flags & kCollectPictures)))
                    continue;
                  ++count;
                  if (list) list->push_back(shape);
                  if (fragment) {
                    TDocRange one;
                    MakeCharRange(one, p, i);
                    fragment->Insert(fragment->Count(), one);
                  }
                }
              });
  // Shapes selected as objects and those anchored in the selection are added to the count and the
  // list but get no range in the fragment, so the count can exceed the number of ranges inserted.
  if (flags & kCollectPictures) {
    for (auto* shapes : {&document.SelectedShapes, &ViewOf(document).AnchoredShapes}) {
      count += static_cast<std::int32_t>(shapes->size());
      if (list) list->insert(list->end(), shapes->begin(), shapes->end());
    }
  }
  return count;
}

// The answer is kept in two flags of the document. Code that adds or removes a shape, or changes
// its wrapping, has to clear the valid flag, or the old answer is returned.
bool HasPositionedShapes(TDoc& document) {
  if (document.Flag(kFlagHasPositionedShapesValid))
    return document.Flag(kFlagHasPositionedShapesValue);
  const bool any = std::any_of(document.Shapes.begin(), document.Shapes.end(),
                               [](const auto& s) { return s->props.wrapType != kWrapInline; });
  document.SetFlag(kFlagHasPositionedShapesValue, any);
  document.SetFlag(kFlagHasPositionedShapesValid, true);
  return any;
}

std::vector<TShape*> CollectAnchoredShapes(const TDoc& document,
                                           const TCompoundFragment& fragment) {
  std::vector<TShape*> shapes;
  for (const TDocRange& r : fragment.Ranges()) {
    for (std::int32_t p = r.start.paragraph; p <= r.end.paragraph; ++p) {
      const TPar& par = document.Par(p);
      if (!(par.flags & kParHasAnchoredShapes)) continue;
      // An anchored shape comes along only when a single range covers its whole paragraph;
      // selecting part of the text leaves it out.
      const bool whole =
          ComparePos(r.start, MakePos(p, 0)) <= 0 && ComparePos(r.end, MakePos(p, par.length)) >= 0;
      if (whole) shapes.insert(shapes.end(), par.anchoredShapes.begin(), par.anchoredShapes.end());
    }
  }
  return shapes;
}

// `found` receives each field that touches the range, while the result concerns only fields that
// run over several paragraphs. For a field from paragraph 2 to 4, a range from 3 to 5 meets it, a
// range inside 3 does not, and a range from 1 to 5 does only with `enclosedCount`.
bool RangeMeetsFields(const TDoc& document, const TDocRange& range, bool enclosedCount,
                      std::vector<TField*>* found) {
  bool meets = false;
  for (const auto& owned : document.Fields) {
    TField* field = owned.get();
    const TDocRange f = field->Range();
    // A shared end position is enough, so a field that stops exactly where the range starts is
    // included.
    const bool inside = ComparePos(f.end, range.start) >= 0 && ComparePos(f.start, range.end) <= 0;
    if (!inside) continue;
    if (found) found->push_back(field);
    if (f.start.paragraph == f.end.paragraph) continue;
    const bool encloses =
        ComparePos(f.start, range.start) <= 0 && ComparePos(f.end, range.end) >= 0;
    const bool enclosed =
        ComparePos(f.start, range.start) >= 0 && ComparePos(f.end, range.end) <= 0;
    // Tested before `enclosed`, so a field with exactly the range's ends counts as surrounding it
    // and is not met.
    if (encloses) continue;
    if (enclosed && !enclosedCount) continue;
    meets = true;
  }
  return meets;
}

// Only the two ends are checked, so a range of several words passes. An empty range and a lone
// picture do not.
bool RangeIsWholeWords(TDoc& document, const TDocRange& range) {
  if (IsRangeEmpty(range) || RangeIsInlineShape(document, range)) return false;
  const TParText first = document.Par(range.start.paragraph).GetText();
  if (!WordBoundary(first, range.start.offset)) return false;
  const TParText last = document.Par(range.end.paragraph).GetText();
  return WordBoundary(last, range.end.offset);
}

// True for a fragment without ranges, as nothing in it fails.
bool FragmentIsWholeWords(TDoc& document, const TCompoundFragment& fragment) {
  for (const TDocRange& r : fragment.Ranges()) {
    if (!RangeIsWholeWords(document, r)) return false;
  }
  return true;
}

bool RangeHasControlChars(TDoc& document, const TDocRange& range) {
  for (std::int32_t p = range.start.paragraph; p <= range.end.paragraph; ++p) {
    const TParText text = document.Par(p).GetText();
    const std::int32_t from = p == range.start.paragraph ? range.start.offset : 0;
    const std::int32_t to = p == range.end.paragraph ? range.end.offset : text.Length();
    for (std::int32_t i = from; i < to && i < text.Length(); ++i) {
      // Codes below 32 include the tab, so a range with a tab in it gives true.
      if (text[i] < 32) return true;
    }
  }
  return false;
}

bool RangeHasRowEndMark(const TDoc& document, const TDocRange& range) {
  for (std::int32_t p = range.start.paragraph; p <= range.end.paragraph; ++p) {
    const TPar& par = document.Par(p);
    // The mark can only be a paragraph's last character, so one look at that character saves
    // searching the text.
    const char16_t last = par.LastChar();
    if (last != kTextRowEnd && last != kTextCellEnd) continue;
    const std::int32_t mark = par.length - 1;
    const std::int32_t from = p == range.start.paragraph ? range.start.offset : 0;
    const std::int32_t to = p == range.end.paragraph ? range.end.offset : par.length;
    // In a paragraph of length 8 the mark is character 7: a range that ends at offset 7 leaves it
    // out, and one that ends at 8 takes it in.
    if (mark >= from && mark < to) return true;
  }
  return false;
}

bool SelectionFullyVisible(TDoc& document) {
  if (!HasSelection(document)) return true;
  std::int32_t last = document.Selection.LastRange().end.paragraph;
  for (const TShape* shape : document.SelectedShapes) {
    // Selected shapes only extend how far the pages are laid out; visibility is then asked of the
    // text ranges.
    if (shape->paragraph) last = std::max(last, shape->paragraph->Index());
  }
  PaginateThroughPar(document, last);
  for (const TDocRange& r : document.Selection.Ranges()) {
    if (!IsRangeVisible(document, r)) return false;
  }
  return true;
}

// Lays out all pages first. Without ranges the result is true, whereas SelectionFullyVisible is
// also true when nothing is selected, so the two are not opposites.
bool SelectionOffScreen(TDoc& document) {
  CompletePagination(document);
  for (const TDocRange& r : document.Selection.Ranges()) {
    if (IsRangeVisible(document, r)) return false;
  }
  return true;
}

void ScrollToSelection(TDoc& document) {
  if (!WindowOf(document) || !HasSelection(document)) return;
  TFlagScope keepShapes(document, kFlagKeepShapeSelection);
  // The caret serves below as a probe and as the scroll target, so each way out from here on must
  // put it back.
  const TDocPos savedCaret = document.Caret;
  CompletePagination(document);
  std::vector<TDocRange> visible, hidden;
  for (const TDocRange& r : document.Selection.Ranges())
    (IsRangeVisible(document, r) ? visible : hidden).push_back(r);

  const std::int32_t clientHeight = WindowOf(document)->DocAreaHeight();
  // Starts with the last visible range. If its end is out of view, the view moves down by nine
  // tenths of its height, 720 for a height of 800, which keeps a strip of the old view on screen.
  for (auto it = visible.rbegin(); it != visible.rend(); ++it) {
    if (LastCharVisible(document, *it)) continue;
    const TViewPoint before = ViewOf(document).ViewOrigin;
    ScrollTo(document, {before.x, before.y + clientHeight * 9 / 10});
    // An unchanged origin means that the view could not go further; the search then continues and
    // may pick a start to return to.
    if (ViewOf(document).ViewOrigin != before) {
      document.Caret = savedCaret;
      return;
    }
  }

  const TDocRange* target = nullptr;
  if (!hidden.empty()) {
    // Read before the probing starts, so each candidate is compared with the same edge.
    const std::int32_t windowBottom = ViewRect(document).bottom;
    std::int32_t bestBelow = INT_MAX, bestAny = INT_MAX;
    const TDocRange *below = nullptr, *any = nullptr;
    for (const TDocRange& r : hidden) {
      const std::int32_t bottom = CaretBottomAt(document, r.start);
      // The nearest hidden range below the window wins, else the topmost one. With the window's
      // bottom at 900 and starts at 200, 1100 and 1500, the one at 1100 is taken; with 200 and 400
      // alone, the one at 200.
      if (bottom > windowBottom && bottom < bestBelow) bestBelow = bottom, below = &r;
      if (bottom < bestAny) bestAny = bottom, any = &r;
    }
    target = below ? below : any;
  } else {
    const std::int32_t windowTop = ViewRect(document).top;
    std::int32_t highest = INT_MAX;
    for (const TDocRange& r : visible) {
      TDocRange first = r;
      first.end = MakePos(r.start.paragraph, r.start.offset + 1);
      // A range whose first and last characters both show needs no scrolling. Among the others,
      // the one that starts highest above the window becomes the target.
      if (IsRangeVisible(document, first) && LastCharVisible(document, r)) continue;
      const std::int32_t top = CaretBottomAt(document, r.start);
      if (top < windowTop && top < highest) highest = top, target = &r;
    }
  }
  if (target) {
    // Holds painting back while the caret stands at the target. The hold ends with this block,
    // before the final Repaint.
    TFlagScope held(document, kFlagPaintingSuspended);
    TDocView& view = ViewOf(document);
    const bool spotlight = view.SpotlightOn;
    // Switched off for the scroll and restored after it; the recentring flag is cleared as well,
    // so the temporary caret leaves no request behind.
    view.SpotlightOn = false;
    TDocPos start = target->start;
    LayOutToPos(document, start, false);
    document.Caret = start;
    DrawCaret(document);
    UpdateCaretPoint(document);
    ScrollToCaret(document, kScrollOrdinary);
    view.SpotlightOn = spotlight;
    document.SetFlag(kFlagSpotlightRecentre, false);
  }
  // Needed even without a target, because CaretBottomAt has left the caret's rectangle and point
  // at the last place probed.
  document.Caret = savedCaret;
  DrawCaret(document);
  UpdateCaretPoint(document);
  Repaint(document);
}

}  // namespace qm
