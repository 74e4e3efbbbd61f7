// Commands on whole paragraphs: joining them, sorting them, moving them up
// or down, and the small paragraph-level edits the table and replace code
// share (moving paragraphs to an index, turning one object into another).
#pragma once

#include <cstdint>

#include "document/Document.h"

namespace qm {

// Command 19: each pair of neighbours from `first` to `last` where neither is
// blank becomes one paragraph (a space put in where words would touch).
// Returns the number of joints joined.
std::int32_t JoinPars(TDoc& document, std::int32_t first, std::int32_t last);

// Command 20: every paragraph from `first` to `last` laid out in several
// lines becomes one paragraph per line; the text stays. Returns the number
// of paragraphs added.
std::int32_t SplitPars(TDoc& document, std::int32_t first, std::int32_t last);

// Sort options: bit 0 descending.
inline constexpr std::uint8_t kSortDescending = 1;
// Command 21: sorts the runs of paragraphs from `first` to `last`, each table
// cell on its own; true when a run was sorted.
bool SortPars(TDoc& document, std::int32_t first, std::int32_t last, std::uint8_t options);

// Command 22: the selected paragraphs (or the caret's) one paragraph up
// (direction < 0) or down. Refusals tell the user why and change nothing.
void MoveParsUpDown(TDoc& document, std::int32_t direction);

// Moves paragraphs `first`..`last` before paragraph `target` (an index
// counted before the move) and orders the notes by their references again.
void MovePars(TDoc& document, std::int32_t first, std::int32_t last, std::int32_t target);

// Turns the one-position object at (paragraph, offset) into another: a
// special character of kind `value`, or a cell end.
void ExecFastReplaceOperation(TDoc& document, std::int32_t paragraph, std::int32_t offset,
                              std::int32_t value);

void InstallParagraphCommandWorkers();

}  // namespace qm
