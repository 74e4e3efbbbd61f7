// Pasting a table read into a scratch document into the table at the
// caret: as new rows, as new columns, over the cells from the caret on, or
// over the selected cells. No row ever passes the most cells a row holds:
// a paste that would is refused with a message before anything changes.
#pragma once

#include <cstdint>

namespace qm {

class TDoc;

// The table paste modes.
inline constexpr std::int32_t kPasteNewRows = 3381;
inline constexpr std::int32_t kPasteNewColumns = 3382;
inline constexpr std::int32_t kPasteCells = 3383;
inline constexpr std::int32_t kPasteTableOverCells = 3390;

// Whether the mode is one of those above.
bool IsTablePasteMode(std::int32_t mode);

// Runs the mode with the scratch document's first table, inside the open
// operation. Nothing happens when the caret is not in a table or the
// scratch document starts with no table.
void PasteIntoTable(TDoc& document, std::int32_t mode, TDoc& scratch);

}  // namespace qm
