// Selection facts read from the paragraphs, range objects and table rows of
// the model.
#include "ui/commands/SelectionFacts.h"

#include <algorithm>
#include <optional>

#include "core/AttrAccess.h"
#include "core/text/CharClasses.h"
#include "core/Fonts.h"
#include "core/Styles.h"
#include "document/AutoLists.h"
#include "document/ContentStream.h"
#include "document/FieldCodes.h"
#include "document/Fields.h"
#include "document/Paragraph.h"
#include "document/Sections.h"
#include "document/Shapes.h"
#include "document/TableRows.h"
#include "editing/FormattingWorkers.h"
#include "layout/SelectionState.h"

namespace qm {

namespace {

// Answers questions about the selection or caret by reading paragraphs, fields, shapes, table rows
// and lists, without editing the text. Most answers rest on two views of the selection: its
// non-empty ranges compared by position, or the span from FirstSelectedParagraph to
// LastSelectedParagraph, which falls back to the caret's paragraph. Ranges are half-open, so a
// position at a range's end is outside it. SelectionCondition gathers several tests behind one
// enumeration, and the other functions answer directly. Section bounds and paragraph formats are
// brought up to date here before the break test reads them.
bool Before(const TDocPos& a, const TDocPos& b) { return ComparePos(a, b) < 0; }

// The non-empty selected ranges; none without a selection.
std::vector<TDocRange> SelectedRanges(const TDoc& document) {
  std::vector<TDocRange> ranges;
  if (!HasTextSelection(document)) return ranges;
  for (const TDocRange& range : document.Selection.Ranges()) {
    if (!IsRangeEmpty(range)) ranges.push_back(range);
  }
  return ranges;
}

// The object's range meets a selected range, or holds the caret when nothing
// is selected (a caret at the object's end is after it).
bool MeetsSelection(const TDoc& document, const TDocPos& start, const TDocPos& end) {
  if (!HasTextSelection(document)) {
    return !Before(document.Caret, start) && Before(document.Caret, end);
  }
  for (const TDocRange& range : document.Selection.Ranges()) {
    // Both comparisons are strict, so ranges that merely touch do not meet. An object at offsets 3
    // to 7 meets a selection of 6 to 10 but not one of 7 to 10.
    if (Before(start, range.end) && Before(range.start, end)) return true;
  }
  return false;
}

// The paragraphs a range covers: a range that ends at the start of a
// paragraph does not cover it.
std::int32_t LastCoveredParagraph(const TDocRange& range) {
  // A range from paragraph 4 to offset 0 of paragraph 7 covers 4 to 6. A range inside one
  // paragraph keeps that paragraph, whatever its offsets.
  if (range.end.offset == 0 && range.end.paragraph > range.start.paragraph) {
    return range.end.paragraph - 1;
  }
  return range.end.paragraph;
}

bool OnlyRowEnds(const TDoc& document) {
  const std::vector<TDocRange> ranges = SelectedRanges(document);
  // Without this the loop would have nothing to refuse and an empty selection would count as row
  // ends.
  if (ranges.empty()) return false;
  for (const TDocRange& range : ranges) {
    for (std::int32_t p = range.start.paragraph; p <= LastCoveredParagraph(range); ++p) {
      if (!IsRowEnd(document, p)) return false;
    }
  }
  return true;
}

bool IncludesNoteEnd(const TDoc& document) {
  const std::vector<TDocRange> ranges = SelectedRanges(document);
  if (ranges.empty()) return false;
  for (const auto& field : document.Fields) {
    if (field->kind != kFieldNoteText) continue;
    const std::int32_t last = field->end.paragraph;
    // A note whose end lies outside the document is skipped, because Par is asked for that
    // paragraph next.
    if (last < 0 || last >= document.ParCount()) continue;
    // The mark is the last character of the note's last paragraph. With a length of 8 it sits at
    // offset 7, so a range has to reach offset 8 or beyond to include it; one that ends at 7 stops
    // short.
    const TDocPos mark = MakePos(last, document.Par(last).length - 1);
    for (const TDocRange& range : ranges) {
      if (!Before(mark, range.start) && Before(mark, range.end)) return true;
    }
  }
  return false;
}

// With nothing selected this counts the notes that hold the caret, as MeetsSelection then tests
// the caret.
int NotesMet(const TDoc& document) {
  int count = 0;
  for (const auto& field : document.Fields) {
    if (field->kind == kFieldNoteText && MeetsSelection(document, field->start, field->end)) {
      ++count;
    }
  }
  return count;
}

bool WordAtCaret(TDoc& document) {
  const TDocPos& caret = document.Caret;
  // The word service decides when it gives an answer. Otherwise the characters on both sides of
  // the caret are tested, so a caret just behind a word still counts: after a four-letter word
  // offset 4 fails but offset 3 passes.
  if (const auto word = FormattingServices().wordAt.Call(document, caret))
    return !IsRangeEmpty(*word);
  const TPar& par = document.Par(caret.paragraph);
  const auto isWord = [&](std::int32_t offset) {
    const char16_t c = par.CharAt(offset);
    return offset >= 0 && offset < par.length && c >= u' ' && !IsNonWordChar(c);
  };
  return isWord(caret.offset) || isWord(caret.offset - 1);
}

// Tests the caret and the two ends of the ranges, not what lies between them. A table wholly
// inside a selection is found by SelectionTouchesTable instead.
bool CaretOrRangeEndInTable(const TDoc& document) {
  if (IsTablePar(document, document.Caret.paragraph)) return true;
  for (const TDocRange& range : SelectedRanges(document)) {
    if (IsTablePar(document, range.start.paragraph) || IsTablePar(document, range.end.paragraph)) {
      return true;
    }
  }
  return false;
}

bool MeetsComplexFields(const TDoc& document) {
  const std::int32_t first = FirstSelectedParagraph(document);
  const std::int32_t last = LastSelectedParagraph(document);
  const auto inside = [&](std::int32_t p) { return first <= p && p <= last; };
  for (const auto& field : document.Fields) {
    if (field->kind != kFieldField && field->kind != kFieldBookmark) continue;
    if (field->start.paragraph == field->end.paragraph) continue;
    // Counts a field or bookmark over several paragraphs when exactly one of its ends lies in the
    // selected paragraphs. With 5 to 8 selected, one from 7 to 10 counts, while those from 6 to 7
    // and from 2 to 12 do not.
    if (inside(field->start.paragraph) != inside(field->end.paragraph)) return true;
  }
  return false;
}

// Section bounds tell of section breaks, and the flags that resolving a
// paragraph's formats derives of page and column breaks, without reading text.
bool HoldsBreaks(TDoc& document) {
  const std::int32_t first = FirstSelectedParagraph(document);
  const std::int32_t last = LastSelectedParagraph(document);
  document.UpdateSectionBounds();
  for (const auto& section : document.Sections) {
    // A section's break belongs to its last paragraph, so the break is selected when that
    // paragraph is. The section at the back of the list is left out, since it ends without a
    // break.
    if (section != document.Sections.back() && section->lastPar >= first &&
        section->lastPar <= last) {
      return true;
    }
  }
  for (std::int32_t p = first; p <= last; ++p) {
    TPar& par = document.Par(p);
    par.ResolveFormats();
    if ((par.flags & kParHasPageOrColumnBreak) != 0) return true;
  }
  return false;
}

std::u16string RangeText(const TDoc& document, const TDocPos& start, const TDocPos& end) {
  std::u16string text;
  for (std::int32_t p = start.paragraph; p <= end.paragraph && p < document.ParCount(); ++p) {
    const TParText par = document.Par(p).GetText();
    const std::int32_t from = p == start.paragraph ? start.offset : 0;
    // The end offset is cut to the paragraph's length. From offset 4 of paragraph 3 to offset 2 of
    // paragraph 5, the result is the rest of 3, the whole of 4 and two characters of 5.
    const std::int32_t to = p == end.paragraph ? std::min(end.offset, par.Length()) : par.Length();
    if (from < to)
      text.append(
          par.View().substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
  }
  return text;
}

TAutoList* ListOfParagraph(const TDoc& document, std::int32_t paragraph) {
  const std::int32_t ref = GetAttr(document.Par(paragraph).format, kParList);
  // An undefined or non-positive reference means that the paragraph has no list, and it must not
  // reach ObjectFromRef.
  if (ref == kUndefined || ref <= 0) return nullptr;
  return ObjectFromRef<TAutoList>(ref);
}

// The paragraphs of the selection that belong to a list, or the caret's.
std::vector<std::int32_t> SelectedListParagraphs(const TDoc& document) {
  std::vector<std::int32_t> paragraphs;
  const std::int32_t last = LastSelectedParagraph(document);
  for (std::int32_t p = FirstSelectedParagraph(document); p <= last; ++p) {
    if (ListOfParagraph(document, p)) paragraphs.push_back(p);
  }
  return paragraphs;
}

// The style controls the paragraph's list: the style itself links that list.
bool StyleControlsList(const TDoc& document, std::int32_t paragraph) {
  const std::int32_t list = GetAttr(document.Par(paragraph).format, kParList);
  const TStyle& style = document.Par(paragraph).GetStyle();
  // The test for a positive reference keeps a paragraph without a list from matching a style that
  // has none either.
  return list > 0 && GetAttr(style.parFormat, kParList) == list;
}

// Some style of the document links the list at that level.
bool StyleForListLevel(const TDoc& document, std::int32_t list, int level) {
  for (int s = 0; s < document.Styles.Count(); ++s) {
    const TParFormat& format = document.Styles[s].parFormat;
    if (GetAttr(format, kParList) == list && GetAttr(format, kParListLevel) == level) return true;
  }
  return false;
}

}  // namespace

bool HasTextSelection(const TDoc& document) { return HasSelection(document); }

bool ObjectsSelected(const TDoc& document) { return !document.SelectedShapes.empty(); }

bool EditingHeaderFooter(const TDoc& document) { return document.EditedHeaderFooter != nullptr; }

// Together with LastSelectedParagraph this gives one span from the first range to the last.
// Paragraphs between separate fragments are part of it: fragments in 2 to 3 and 8 to 9 give 2 to
// 9.
std::int32_t FirstSelectedParagraph(const TDoc& document) {
  if (!HasTextSelection(document)) return document.Caret.paragraph;
  return document.Selection.Range(0).start.paragraph;
}

std::int32_t LastSelectedParagraph(const TDoc& document) {
  if (!HasTextSelection(document)) return document.Caret.paragraph;
  return LastCoveredParagraph(document.Selection.LastRange());
}

bool SelectionCondition(TDoc& document, TSelectionCondition condition) {
  switch (condition) {
    case kCondComplexFields:
      return MeetsComplexFields(document);
    case kCondBreaks:
      return HoldsBreaks(document);
    case kCondInNotes: {
      const int story = document.StoryOfPar(FirstSelectedParagraph(document));
      return story == kStoryFootnotes || story == kStoryEndnotes;
    }
    case kCondWordAtCaret:
      return WordAtCaret(document);
    case kCondOnlyRowEnds:
      return OnlyRowEnds(document);
    case kCondIncludesNoteEnd:
      return IncludesNoteEnd(document);
    case kCondSingleFragment:
      // Counts the ranges as they are stored, without leaving out empty ones as SelectedRanges
      // does.
      return document.Selection.Count() == 1;
    case kCondSpansNotes:
      return NotesMet(document) > 1;
    case kCondOnRowEnd:
      // Differs from kCondOnlyRowEnds when nothing is selected: that one is false then, while this
      // one looks at the caret's paragraph.
      return HasTextSelection(document) ? OnlyRowEnds(document)
                                        : IsRowEnd(document, document.Caret.paragraph);
    case kCondInTable:
      return CaretOrRangeEndInTable(document);
  }
  return false;
}

// The lists hold pointers to fields that the document owns, in the order of document.Fields, so
// they must not be kept beyond the life of those fields.
TSelectionMarks CollectSelectionMarks(const TDoc& document) {
  TSelectionMarks marks;
  for (const auto& owned : document.Fields) {
    TField* field = owned.get();
    if (field->kind == kFieldNoteText) {
      const TField* reference = field->linked;
      // A note is picked either through its own text or through the linked reference to it. Both
      // are tested in one condition, so a selection over the two adds the note once.
      const bool met = MeetsSelection(document, field->start, field->end) ||
                       (reference && MeetsSelection(document, reference->start, reference->end));
      if (met) (field->noteKind == kEndnote ? marks.endnotes : marks.footnotes).push_back(field);
      continue;
    }
    if (field->kind != kFieldField || !MeetsSelection(document, field->start, field->end)) continue;
    if (field->fieldType == kFieldTypeHyperlink) marks.hyperlinks.push_back(field);
    if (field->fieldType == kFieldTypeTOC) marks.tablesOfContents.push_back(field);
    if (field->fieldType == kFieldTypeIndex) marks.indexes.push_back(field);
  }
  return marks;
}

int CountBookmarks(const TDoc& document) {
  return static_cast<int>(std::count_if(
      document.Fields.begin(), document.Fields.end(),
      [](auto& f) { return f->kind == kFieldBookmark && (f->flags & kFieldHiddenBookmark) == 0; }));
}

int CountIndexEntries(const TDoc& document) {
  return static_cast<int>(std::count_if(
      document.Fields.begin(), document.Fields.end(),
      [](auto& f) { return f->kind == kFieldField && f->fieldType == kFieldTypeXE; }));
}

int CountLockedFragments(const TDoc& document) {
  return static_cast<int>(std::count_if(document.Fields.begin(), document.Fields.end(),
                                        [](auto& f) { return f->kind == kFieldLockedRange; }));
}

bool SelectionIsLocked(const TDoc& document) {
  for (const TDocRange& range : SelectedRanges(document)) {
    for (const auto& field : document.Fields) {
      // Asks for the same range, not an overlap: selecting a part of a locked fragment does not
      // count. One matching range is enough when several are selected.
      if (field->kind == kFieldLockedRange && SameRange(field->Range(), range)) return true;
    }
  }
  return false;
}

bool HyperlinkShowsOtherText(const TDoc& document, const TField& hyperlink) {
  const THyperlinkParts parts = ParseHyperlinkField(hyperlink.text);
  // The address is put together with its location before the comparison, so a link whose text
  // shows both in that form counts as showing its own address.
  std::u16string address = parts.address;
  AppendLocationRef(address, parts.location);
  return RangeText(document, hyperlink.start, hyperlink.end) != address;
}

bool HoldsPageReference(const TDoc& document, const TField& field) {
  // The inner field may share both ends with the outer one, so the field itself has to be excluded
  // by identity; otherwise a page reference would be found inside itself.
  return std::any_of(document.Fields.begin(), document.Fields.end(), [&](auto& inner) {
    return inner.get() != &field && inner->kind == kFieldField &&
           inner->fieldType == kFieldTypePageRef && !Before(inner->start, field.start) &&
           !Before(field.end, inner->end);
  });
}

TSelectedPictures SelectedPictures(const TDoc& document) {
  TSelectedPictures pictures;
  const auto add = [&](const TShape& shape) {
    ++pictures.count;
    if (shape.props.wrapType != kWrapInline) ++pictures.floating;
    if (!shape.props.wrapPolygon.empty()) ++pictures.withWrapPoints;
  };
  for (const TShape* shape : document.SelectedShapes) add(*shape);
  for (const TDocRange& range : SelectedRanges(document)) {
    for (std::int32_t p = range.start.paragraph; p <= range.end.paragraph; ++p) {
      const TPar& par = document.Par(p);
      // The picture flag can be relied on once the formats are resolved. A paragraph that is not
      // resolved yet is walked even with the flag clear, or its pictures would be missed.
      if ((par.flags & kParFormatsResolved) != 0 && (par.flags & kParHasInlinePicture) == 0)
        continue;
      std::int32_t index = 0;
      TContentWalker walker(par.content);
      for (TStreamItem item; walker.Next(item);) {
        if (!item.IsCharacter()) continue;
        // The index advances for character items alone, including objects that stand as one
        // character, and so matches the offsets of the selection. Counting other tags would shift
        // the positions behind them.
        const TDocPos at = MakePos(p, index++);
        if (!item.isTag || item.code != kTagShape) continue;
        if (Before(at, range.start) || !Before(at, range.end)) continue;
        if (const TShape* shape = ObjectFromRef<TShape>(item.value)) add(*shape);
      }
    }
  }
  return pictures;
}

TTableRow* RowOfParagraph(const TDoc& document, std::int32_t paragraph) {
  if (!IsTablePar(document, paragraph)) return nullptr;
  std::int32_t p = paragraph;
  while (p < document.ParCount() && !IsRowEnd(document, p)) ++p;
  if (p >= document.ParCount()) return nullptr;
  TContentWalker walker(document.Par(p).content);
  for (TStreamItem item; walker.Next(item);) {
    if (item.isTag && item.code == kTagRowEnd) return ObjectFromRef<TTableRow>(item.value);
  }
  return nullptr;
}

std::vector<std::int32_t> TableRowEnds(const TDoc& document, std::int32_t paragraph) {
  std::vector<std::int32_t> rows;
  if (!IsTablePar(document, paragraph)) return rows;
  // Starts at the table's first paragraph whichever one is given, and stops at the first paragraph
  // outside a table.
  for (std::int32_t p = TableFirstPar(document, paragraph);
       p < document.ParCount() && IsTablePar(document, p); ++p) {
    if (IsRowEnd(document, p)) rows.push_back(p);
  }
  return rows;
}

int RowIndexInTable(const TDoc& document, std::int32_t paragraph) {
  if (!IsTablePar(document, paragraph)) return -1;
  int index = 0;
  // The index is the number of row ends before the paragraph, so a row end still belongs to the
  // row it closes. With rows that end at 4, 8 and 12, paragraph 8 gives 1 and paragraph 9 gives 2.
  for (std::int32_t p = TableFirstPar(document, paragraph); p < paragraph; ++p) {
    if (IsRowEnd(document, p)) ++index;
  }
  return index;
}

std::vector<std::int32_t> SelectedRowEnds(const TDoc& document) {
  std::vector<std::int32_t> rows;
  const std::int32_t first = FirstSelectedParagraph(document);
  const std::int32_t last = LastSelectedParagraph(document);
  // Runs past the last selected paragraph up to the next row end, so that a row selected in part
  // is included. With row ends at 4 and 8, a selection of 5 to 6 gives 8, and one of 2 to 5 gives
  // 4 and 8. The list is empty when the first paragraph is outside a table.
  for (std::int32_t p = first; p < document.ParCount() && IsTablePar(document, p); ++p) {
    if (!IsRowEnd(document, p)) continue;
    rows.push_back(p);
    if (p >= last) break;
  }
  return rows;
}

bool RowHasMergedCells(const TDoc& document, std::int32_t rowEnd) {
  const TTableRow* row = RowOfParagraph(document, rowEnd);
  if (!row) return false;
  const TRowFormat& format = row->format;
  // The stored cell count is limited to kMaxCellsPerRow so that the index stays within the bounds
  // assumed for the cells. Both the cell that starts a merge and those merged into it count.
  for (int c = 0; c < std::min(format.cellCount, kMaxCellsPerRow); ++c) {
    if (format.cells[static_cast<std::size_t>(c)].merged ||
        format.cells[static_cast<std::size_t>(c)].mergeStart) {
      return true;
    }
  }
  return false;
}

bool SelectionCrossesCells(const TDoc& document) {
  const std::int32_t first = FirstSelectedParagraph(document);
  const std::int32_t last = LastSelectedParagraph(document);
  const bool firstIn = IsTablePar(document, first);
  // One end in a table and the other outside is a crossing by itself. With both outside, a table
  // between them counts; with both inside, the first paragraphs of their cells are compared, which
  // differ exactly when the cells do.
  if (firstIn != IsTablePar(document, last)) return true;
  if (!firstIn) {
    for (std::int32_t p = first; p <= last; ++p) {
      if (IsTablePar(document, p)) return true;
    }
    return false;
  }
  return CellFirstPar(document, first) != CellFirstPar(document, last);
}

bool SelectionTouchesTable(const TDoc& document) {
  for (const TDocRange& range : SelectedRanges(document)) {
    // Goes up to the paragraph that holds the range's end, even when the range ends at its offset
    // 0.
    for (std::int32_t p = range.start.paragraph; p <= range.end.paragraph; ++p) {
      if (IsTablePar(document, p)) return true;
    }
  }
  return false;
}

bool CaretParagraphEndsSection(const TDoc& document) {
  return document.Par(document.Caret.paragraph).EndingSection() != nullptr;
}

TAutoList* SelectedList(const TDoc& document) {
  TAutoList* list = nullptr;
  const std::int32_t last = LastSelectedParagraph(document);
  for (std::int32_t p = FirstSelectedParagraph(document); p <= last; ++p) {
    TAutoList* own = ListOfParagraph(document, p);
    // One paragraph without a list, or with another one, makes the answer null, so a result means
    // that the whole span shares that list.
    if (!own || (list && own != list)) return nullptr;
    list = own;
  }
  return list;
}

int SelectedListLevel(const TDoc& document) {
  int level = -1;
  for (const std::int32_t p : SelectedListParagraphs(document)) {
    const int own = GetAttr(document.Par(p).format, kParListLevel);
    // -1 stands both for mixed levels and for no list paragraph at all. Paragraphs without a list
    // are left out here, whereas SelectedList refuses them.
    if (level >= 0 && own != level) return -1;
    level = own;
  }
  return level;
}

bool SelectedListIsStyles(const TDoc& document) {
  const std::vector<std::int32_t> paragraphs = SelectedListParagraphs(document);
  return std::any_of(paragraphs.begin(), paragraphs.end(),
                     [&](std::int32_t p) { return StyleControlsList(document, p); });
}

bool EarlierParagraphInList(const TDoc& document, bool sameList) {
  const std::int32_t first = FirstSelectedParagraph(document);
  const TAutoList* list = ListOfParagraph(document, first);
  if (!list) return false;
  // The backward search stops at the start of the paragraph's own story, so a list in the main
  // text is not found from a footnote.
  const std::int32_t storyStart = document.StoryStart(document.StoryOfPar(first));
  for (std::int32_t p = first - 1; p >= storyStart; --p) {
    const TAutoList* other = ListOfParagraph(document, p);
    if (!other) continue;
    // Asked for the same list, this compares the list objects. Otherwise it wants a different list
    // of the same kind that has some numbered level.
    if (sameList ? other == list
                 : other != list && other->Kind() == list->Kind() && !other->HasNoNumberedLevel()) {
      return true;
    }
  }
  return false;
}

std::uint8_t ListLevelStepBlocked(const TDoc& document, int step) {
  bool styleLacksLevel = false;
  for (const std::int32_t p : SelectedListParagraphs(document)) {
    const int level = GetAttr(document.Par(p).format, kParListLevel);
    const int next = level + step;
    // A paragraph whose level would leave the range from 0 to kListLevelCount - 1 cannot move and
    // is passed over. Stepping by -1 from level 0 gives -1, for example.
    if (next < 0 || next >= kListLevelCount) continue;
    // One paragraph that can move is enough for the answer 0, which means not blocked. Where a
    // style controls the list, the move also needs a style linked to the new level.
    if (!StyleControlsList(document, p)) return 0;
    const std::int32_t list = GetAttr(document.Par(p).format, kParList);
    if (StyleForListLevel(document, list, next)) return 0;
    styleLacksLevel = true;
  }
  // Reached when no paragraph can move. A missing style for the new level takes precedence over
  // the end of the level range, and a selection without list paragraphs ends in the last line too.
  if (styleLacksLevel) return 40;
  return step < 0 ? 38 : 39;
}

bool DocumentHasLists(const TDoc& document) { return !document.ListDefs.empty(); }

bool SelectedParagraphsShareStyle(const TDoc& document) {
  const std::int32_t first = FirstSelectedParagraph(document);
  const std::int32_t style = GetAttr(document.Par(first).format, kParStyle);
  const std::int32_t last = LastSelectedParagraph(document);
  // Later paragraphs are compared with the first one, so a single paragraph shares its style
  // trivially.
  for (std::int32_t p = first + 1; p <= last; ++p) {
    if (GetAttr(document.Par(p).format, kParStyle) != style) return false;
  }
  return true;
}

bool FirstSelectedParagraphStartsWithText(const TDoc& document) {
  // A space or a character with a lower code at the start does not count as text.
  return document.Par(FirstSelectedParagraph(document)).CharAt(0) > u' ';
}

bool SelectionHoldsDropCap(TDoc& document) {
  const std::int32_t last = LastSelectedParagraph(document);
  for (std::int32_t p = FirstSelectedParagraph(document); p <= last; ++p) {
    if (document.DropCapOfPar(p)) return true;
  }
  return false;
}

namespace {

// The languages in effect at the characters of a paragraph from `from` to
// before `to` (the whole paragraph with 0 and kToTheEnd), each handed to
// `agree` once a run; false as soon as `agree` refuses one. Selections can
// cover whole long documents, so the stream is read in place: text units
// are skipped two bytes at a time and only tags are decoded.
template <class Agree>
bool ParagraphLanguagesAgree(const TByteBuffer& content, std::int32_t from, std::int32_t to,
                             std::int32_t current, Agree agree) {
  const std::uint8_t* data = content.data();
  const std::size_t size = content.size();
  // For a whole paragraph the index is not advanced, so the loop runs to the end of the data
  // without counting positions.
  const bool whole = from == 0 && to == kToTheEnd;
  bool seen = false;  // a character in the current language
  std::int32_t index = 0;
  for (std::size_t at = 0; at + 1 < size && index < to;) {
    bool character = true;
    // A zero unit opens a tag of kFormatChangeSize bytes; another unit is one character of text. A
    // tag cut off by the end of the data ends the loop.
    if ((data[at] | data[at + 1]) == 0) {
      if (at + kFormatChangeSize > size) break;
      const std::uint8_t code = data[at + 2];
      if (code == kCharLanguage) {
        // The run before the switch is reported only if it held a character in the range. Switches
        // that follow each other directly, or come before `from`, just replace the current
        // language.
        if (seen && !agree(current)) return false;
        seen = false;
        current = ReadFormatChange(data + at).value;
      }
      // An object takes up a character position, while other tags take none and must not move the
      // index.
      character = IsObjectCode(code);
      at += kFormatChangeSize;
    } else {
      at += 2;
    }
    if (!character) continue;
    if (whole) {
      seen = true;
    } else if (index++ >= from) {
      seen = true;
    }
  }
  // The last run has no switch behind it, so it is reported here. A stretch without characters
  // agrees with everything.
  return !seen || agree(current);
}

}  // namespace

bool SelectionLanguageDefined(TDoc& document) {
  // Every paragraph starts in the default language; a switch to another one
  // inside the selection makes it mixed.
  TFontFormat defaults;
  SetDefaultCharFormatWithFont(defaults);
  // Shared by the calls for all ranges and paragraphs: the first run sets the language and later
  // ones must equal it. It stays unset when the ranges hold no character, and the answer is then
  // true.
  std::optional<std::int32_t> language;
  const auto agree = [&language](std::int32_t current) {
    if (language && *language != current) return false;
    language = current;
    return true;
  };
  for (const TDocRange& range : document.Selection.Ranges()) {
    for (std::int32_t p = range.start.paragraph; p <= range.end.paragraph; ++p) {
      // Offsets limit the first and last paragraphs of a range; those between are passed as 0 and
      // kToTheEnd, which selects the faster walk without counting.
      const std::int32_t from = p == range.start.paragraph ? range.start.offset : 0;
      const std::int32_t to = p == range.end.paragraph ? range.end.offset : kToTheEnd;
      if (!ParagraphLanguagesAgree(document.Par(p).content, from, to, defaults[kCharLanguage],
                                   agree)) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace qm
