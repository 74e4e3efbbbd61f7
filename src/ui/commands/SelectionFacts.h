// What the enabled rules read of a document's selection: the ten selection
// conditions, the range objects the selection holds, and the table, list and
// picture facts of the selected paragraphs, all read from the model.
#pragma once

#include <cstdint>
#include <vector>

#include "document/Document.h"

namespace qm {

class TAutoList;
class TField;
class TTableRow;

enum TSelectionCondition : int {
  // The whole paragraphs of the selection meet a field or bookmark that
  // spans paragraphs without enclosing them.
  kCondComplexFields = 0,
  kCondBreaks = 1,   // a selected paragraph holds a page, column or section break
  kCondInNotes = 2,  // the selection lies in the footnote or endnote story
  kCondWordAtCaret = 3,
  kCondOnlyRowEnds = 4,      // the selection holds nothing but row-end marks
  kCondIncludesNoteEnd = 5,  // it includes a note's last paragraph mark
  kCondSingleFragment = 6,
  kCondSpansNotes = 7,
  kCondOnRowEnd = 8,  // the caret, or the whole selection, is on row-end marks
  kCondInTable = 9,
};
inline constexpr int kSelectionConditionCount = 10;

bool SelectionCondition(TDoc& document, TSelectionCondition condition);

// The range objects in the selection, or around the caret without one.
struct TSelectionMarks {
  std::vector<TField*> hyperlinks;
  std::vector<TField*> footnotes;  // note texts
  std::vector<TField*> endnotes;
  std::vector<TField*> tablesOfContents;
  std::vector<TField*> indexes;
};
TSelectionMarks CollectSelectionMarks(const TDoc& document);

bool HasTextSelection(const TDoc& document);
// Pictures or shapes are selected as objects.
bool ObjectsSelected(const TDoc& document);
bool EditingHeaderFooter(const TDoc& document);
// The first paragraph of the selection, else the caret's.
std::int32_t FirstSelectedParagraph(const TDoc& document);
std::int32_t LastSelectedParagraph(const TDoc& document);

// Range objects of the whole document.
int CountBookmarks(const TDoc& document);
int CountIndexEntries(const TDoc& document);
int CountLockedFragments(const TDoc& document);
// A selected range is exactly a locked fragment.
bool SelectionIsLocked(const TDoc& document);
// The text the hyperlink shows differs from its address ("#" and the
// location after it when it has one).
bool HyperlinkShowsOtherText(const TDoc& document, const TField& hyperlink);
// The field holds a page-reference field.
bool HoldsPageReference(const TDoc& document, const TField& field);

// ---- Pictures ----
struct TSelectedPictures {
  int count = 0;     // inline pictures in the selection and selected shapes
  int floating = 0;  // of them, not in line with text
  int withWrapPoints = 0;
};
TSelectedPictures SelectedPictures(const TDoc& document);

// ---- Tables ----
// The row record that the table paragraph's row ends with; null outside tables.
TTableRow* RowOfParagraph(const TDoc& document, std::int32_t paragraph);
// The index of the paragraph's row within its table, from 0; -1 outside tables.
int RowIndexInTable(const TDoc& document, std::int32_t paragraph);
// The row-end paragraphs of the selected rows (the caret's row without a
// selection), in order.
std::vector<std::int32_t> SelectedRowEnds(const TDoc& document);
// The rows of the caret's table, by their row-end paragraphs.
std::vector<std::int32_t> TableRowEnds(const TDoc& document, std::int32_t paragraph);
bool RowHasMergedCells(const TDoc& document, std::int32_t rowEnd);
// The selection's table membership is mixed (part in a table, part outside),
// or it lies in a table but its ends are in different cells.
bool SelectionCrossesCells(const TDoc& document);
// A selected range touches a table paragraph.
bool SelectionTouchesTable(const TDoc& document);

// ---- Sections ----
// The caret's paragraph ends with a section break.
bool CaretParagraphEndsSection(const TDoc& document);

// ---- Lists ----
// The list of the selected paragraphs; null when none or mixed.
TAutoList* SelectedList(const TDoc& document);
// The level of the selected list items; -1 when mixed or none.
int SelectedListLevel(const TDoc& document);
// The list belongs to the paragraph style of a selected paragraph.
bool SelectedListIsStyles(const TDoc& document);
// Paragraphs of the current story before the first selected one use the list
// (sameList) or another numbered list of the same kind (!sameList).
bool EarlierParagraphInList(const TDoc& document, bool sameList);
// Promoting (-1) or demoting (+1) is possible for some selected list item;
// the reason when not (38, 39, or 40 when the style list lacks the level).
std::uint8_t ListLevelStepBlocked(const TDoc& document, int step);
bool DocumentHasLists(const TDoc& document);

// ---- Styles ----
// Every selected paragraph has the same style.
bool SelectedParagraphsShareStyle(const TDoc& document);
// The first character of the first selected paragraph is above the space.
bool FirstSelectedParagraphStartsWithText(const TDoc& document);
bool SelectionHoldsDropCap(TDoc& document);
// The language slot of the selection's character format is defined.
bool SelectionLanguageDefined(TDoc& document);

}  // namespace qm
