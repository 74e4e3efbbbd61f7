// What a document keeps between search commands: where matches may lie,
// where the current run of searches began and what the last search found.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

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

// The selected word whose other occurrences are marked, and the background
// search for them.
struct TOccurrenceMarks {
  static constexpr std::int32_t kIdle = -1;
  static constexpr std::int32_t kFinished = -2;
  // kIdle, kFinished, or the next paragraph to search.
  std::int32_t state = kIdle;
  std::u16string word;
  std::chrono::steady_clock::time_point captured{};
  // The search's own place and count, reset on every capture.
  std::int32_t searchPlace = static_cast<std::int32_t>(0x80000000u);
  std::int32_t searchCount = 0;
  TCompoundFragment matches;
};

}  // namespace qm
