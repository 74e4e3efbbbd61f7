// Pasting what was read into a scratch document into the table at the
// caret: a table as new rows, as new columns, over the cells from the caret
// on, or over the selected cells; other content as text at the caret,
// spread over the selected cells, or into each selected fragment. No row
// ever passes the most cells a row holds: a paste that would is refused
// with a message before anything changes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

class TDoc;

// The table paste modes.
inline constexpr std::int32_t kPasteNewRows = 3381;
inline constexpr std::int32_t kPasteNewColumns = 3382;
inline constexpr std::int32_t kPasteCells = 3383;
inline constexpr std::int32_t kPasteAsCellContents = 3384;
inline constexpr std::int32_t kPasteTableOverCells = 3390;
inline constexpr std::int32_t kPasteTextOverCells = 3391;
inline constexpr std::int32_t kPasteIntoEachFragment = 3392;
// The lines of a copied block selection, one line each below the other.
inline constexpr std::int32_t kPasteBlock = 3399;

// Whether the mode pastes a table (3381-3383, 3390), or text (3384, 3391,
// 3392, 3399).
bool IsTablePasteMode(std::int32_t mode);
bool IsTextPasteMode(std::int32_t mode);

// Runs the mode with the scratch document's first table, inside the open
// operation. Nothing happens when the caret is not in a table or the
// scratch document starts with no table.
void PasteIntoTable(TDoc& document, std::int32_t mode, TDoc& scratch);

// The paragraphs' texts a text mode pastes: the scratch document's first
// `parCount` paragraphs and the partial one after them (cells flattened into
// paragraphs, row ends left out), or, without a scratch document, the text
// split at its paragraph breaks.
std::vector<std::u16string> PastedParagraphs(const TDoc* scratch, std::int32_t parCount,
                                             std::u16string_view text);
// Runs a text mode inside the open operation. A block goes line by line
// from the caret (or the selection's start) down at the caret's x, each
// paragraph at the character nearest that x on its line; paragraphs are
// added at the end of the story (or of the caret's cell) for lines the
// block has beyond it.
void PasteTextIntoTable(TDoc& document, std::int32_t mode, std::vector<std::u16string> paragraphs);

}  // namespace qm
