// What a document keeps between search commands: where matches may lie,
// where the current run of searches began and what the last search found.
#pragma once

#include <cstdint>

#include "document/Positions.h"

namespace qm {

enum TSearchScopeMode : std::uint8_t {
  kSearchWholeDocument = 0,
  kSearchSelection = 1,  // the selection, or a range a caller set
  kSearchRemainder = 2,  // the selection was searched; now the rest of the document
};

struct TDocSearchState {
  TCompoundFragment scope;
  std::uint8_t scopeMode = kSearchWholeDocument;
  // Where the current run of searches began; the caret returns there when
  // a run finds nothing more.
  bool hasFindStart = false;
  TDocPos findStart;
  // The last whole match, context included.
  TDocRange lastMatch;
  // The selection was made by a search (a found occurrence).
  bool selectionBySearch = false;
};

}  // namespace qm
