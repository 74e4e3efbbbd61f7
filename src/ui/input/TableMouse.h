// What the mouse does with tables outside their text: the hover marks the
// table under the mouse shows (handles, the insert marker), a click on an
// insert marker that adds a row or a column, and the selections by cells,
// rows and columns that a press in a table's zones starts and a drag grows.
#pragma once

#include "layout/DocHitTest.h"
#include "layout/MouseSelection.h"

namespace qm {

class TDoc;

// The marks of the table under the mouse follow the hit; true when they
// changed and the view needs painting.
bool ShowTableHover(TDoc& document, const TDocHitInfo& hit);

// A press (or a double click) on an insert marker: the row above which, or
// the column boundary at which, the marker stands gets a new row or column
// (a row under the table's last row after it). A read-only document and a
// row already holding the most cells refuse with their messages.
void PressInsertMarker(TDoc& document, const TDocHitInfo& hit);

// The cells of the column (or the columns between two cells) over the
// table's whole height, normalised to whole cells.
TCompoundFragment ColumnSelection(TDoc& document, const TCellBox& from, const TCellBox& to);

// A plain press in a table zone: the cell, the row or the column under the
// point is selected, or on a triple click in a cell zone the whole table;
// the unit a drag goes on by is returned.
std::uint8_t SelectTableZone(TDoc& document, const TDocHitInfo& hit, bool triple);

// A Ctrl+press in a table zone: the item is added to the fragments selected
// so far, or taken out again when it was wholly selected. True when a drag
// may go on adding by the returned unit.
bool ToggleTableZone(TDoc& document, const TDocHitInfo& hit, bool triple, std::uint8_t& unit);

// A Ctrl+press on a cell inside the selection takes that cell out of it.
void DeselectCell(TDoc& document, const TDocHitInfo& hit);

// One drag step of a selection by cells, columns or rows from the anchor
// cell to the position under the pointer.
void ExtendByTableUnit(TDoc& document, TMouseSelection& state, const TDocHitInfo& hit, bool add);

}  // namespace qm
