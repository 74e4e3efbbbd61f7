// Restructuring a document through its map of headings: moving headings
// with their body text, promoting and demoting them, turning them into body
// text, and the fragment of the marked headings that delete and select use.
// Each change is one undo step; a change that changes nothing leaves none.
#pragma once

#include <cstdint>
#include <vector>

#include "document/Positions.h"

namespace qm {

class TDoc;

// The map's level limit ([View] "DocMapLvls"): 0 shows level 1 only, 8 all.
std::int32_t MapLevelLimit();
void SetMapLevelLimit(std::int32_t limit);

// One past the last paragraph that moves with the heading at `paragraph`:
// the main text up to the next paragraph with a built-in heading style or
// a heading level the map shows.
std::int32_t MapSectionEnd(TDoc& document, std::int32_t paragraph, std::int32_t levelLimit);

// The paragraph before which a drop at `row` of the shown headings lands:
// that heading's paragraph, or past the end of the main text for the row
// after the last.
std::int32_t MapDropTarget(TDoc& document, const std::vector<std::int32_t>& visible,
                           std::int32_t row);

// Moves the sections of the headings (item indices in document order)
// before the target paragraph, as one "Drag & Drop" step. A section that
// holds the target, or ends right before it, stays. False, leaving no step,
// when nothing moved or the document is read-only (the user is told).
bool MoveMapSections(TDoc& document, const std::vector<std::int32_t>& moving,
                     std::int32_t target, std::int32_t levelLimit);

// The level change a drag or a command can make: from taking the smallest
// level to 0 up to giving each heading no more than its room to the limit
// (a heading deeper than the limit: to the deepest level).
std::int32_t ClampMapLevelChange(TDoc& document, const std::vector<std::int32_t>& moving,
                                 std::int32_t change, std::int32_t levelLimit);
// Every heading stays within 0 and the limit after the change.
bool CanShiftMapLevels(TDoc& document, const std::vector<std::int32_t>& moving,
                       std::int32_t change, std::int32_t levelLimit);
// Gives each heading its level plus the change, as one step of the kind
// (21 for a drag, 5 for the commands). False, leaving no step, when the
// first heading's level would not change or the document is read-only.
bool ShiftMapLevels(TDoc& document, const std::vector<std::int32_t>& moving,
                    std::int32_t change, std::uint8_t kind);
// Makes the headings body text, one "format paragraph" step.
bool ClearMapHeadingLevels(TDoc& document, const std::vector<std::int32_t>& moving);

// One range per heading over its paragraph; with the body text each runs
// on to the next paragraph whose built-in heading style or heading level
// the map shows. Normalised.
TCompoundFragment MapHeadingsFragment(TDoc& document, const std::vector<std::int32_t>& moving,
                                      bool withBody, std::int32_t levelLimit);
// Deletes the fragment as the Delete key does.
void DeleteMapHeadings(TDoc& document, const std::vector<std::int32_t>& moving, bool withBody,
                       std::int32_t levelLimit);
// Makes the fragment the selection (folded headings of the document opened
// first), the caret at its start.
void SelectMapHeadings(TDoc& document, const std::vector<std::int32_t>& moving, bool withBody,
                       std::int32_t levelLimit);

}  // namespace qm
