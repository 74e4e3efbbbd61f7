// What follows a change of the selection: its ranges kept in order and
// widened to what tables allow, the formats shown for the selection or the
// caret, and the selection queries the caret and the update ask.
#pragma once

#include "core/FormatTypes.h"
#include "document/Document.h"

namespace qm {

// The selection is not one empty range.
bool HasSelection(const TDoc& document);
// Applies the table rules to each selected range and normalises the selection.
void AdjustSelectionToCells(TDoc& document);
// Refreshes what depends on the selection: the selected shapes and the
// paragraph and character formats shown for the selection or the caret.
void SelectionChanged(TDoc& document);
// Empties the selection and repaints what it covered.
void Deselect(TDoc& document);

// The character format in effect at a position: that of the character before
// it, at offset 0 that of the first character.
TFontFormat CharFormatAt(TDoc& document, const TDocPos& position);
// The paragraph and character formats common to every paragraph of the
// fragment (an attribute that differs is undefined); the defaults without
// a paragraph.
TParFormat ParFormatOfFragment(TDoc& document, const TCompoundFragment& fragment);
TFontFormat CharFormatOfFragment(TDoc& document, const TCompoundFragment& fragment);

}  // namespace qm
