// Selecting list paragraphs by their numbers: a click on a number selects
// its paragraph, a double click the list's paragraphs of the same level, a
// triple click the whole list, and Ctrl+click adds or removes one paragraph.
#pragma once

#include <cstdint>

#include "core/FormatTypes.h"
#include "document/Positions.h"

namespace qm {

class TDoc;

enum TListSelectMode : int {
  kListSelectOne = 1,    // the paragraph, or the selection's list paragraphs
  kListSelectLevel = 2,  // the list's paragraphs of the position's level
  kListSelectList = 3,   // every paragraph of the list
};

// Selects list paragraphs whole from the position; `toggled` (kUndefined
// for none) is taken out of, or added to, the list paragraphs already
// selected. The selection is marked as made by list numbers.
void SelectListParagraphs(TDoc& document, const TDocPos& position, int mode,
                          std::int32_t toggled = kUndefined);

}  // namespace qm
