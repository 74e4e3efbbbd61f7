// The selection a mouse drag makes: extended from the anchor by characters,
// words (letter by letter back inside the last word), sentences, lines or
// paragraphs, a Ctrl drag adding a fragment, and an Alt drag making a
// rectangular block over the lines between two horizontal positions.
#pragma once

#include <cstdint>

#include "document/Document.h"

namespace qm {

// What a drag extends by.
enum TSelectionUnit : std::uint8_t {
  kUnitChars = 0,
  kUnitSentences = 1,
  kUnitLines = 2,
  kUnitParagraphs = 3,
  kUnitWords = 4,  // a word was double-clicked: whole words from it
  kUnitCells = 5,
  kUnitColumns = 6,
  kUnitRows = 7,
};

// The window's record of one mouse selection.
struct TMouseSelection {
  std::uint8_t unit = kUnitChars;
  // The double-clicked word, and where the last word-wise extension went.
  TDocRange wordRange{};
  TDocPos lastExtension{kUndefined, 0, 0, 0};
  // The first paragraph of the cell a selection by cells, rows or columns
  // started in.
  std::int32_t anchorCell = kUndefined;
  // Where a character-wise selection started.
  TDocPos pressPos{kUndefined, 0, 0, 0};
  // The block: its anchor and moving corner with their x inside the line.
  TDocPos blockAnchor{kUndefined, 0, 0, 0};
  TDocPos blockCurrent{kUndefined, 0, 0, 0};
  std::int32_t blockAnchorX = 0;
  std::int32_t blockCurrentX = 0;
  bool blockBuilt = false;
};

// Grows the selection from the anchor to the position, by words when
// `wholeWords` ("Select &whole words automatically") or after a double
// click; `add` keeps the other fragments (Ctrl). The caret goes to the
// moving end.
void ExtendSelectionTo(TDoc& document, TMouseSelection& state, const TDocPos& position, bool add,
                       bool wholeWords);
// The drag step for the state's unit.
void ExtendSelectionByUnit(TDoc& document, TMouseSelection& state, const TDocPos& position,
                           bool add, bool wholeWords);
// Rebuilds the block from its anchor to the corner at (position, x): on
// each line between them the characters between the two horizontal
// positions; a line too short adds nothing.
void UpdateBlockSelection(TDoc& document, TMouseSelection& state, const TDocPos& position,
                          std::int32_t lineX);

}  // namespace qm
