// What a document keeps between search commands: where matches may lie,
// where the current run of searches began and what the last search found.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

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

// What the find panel found in the document: every match with its context
// line, filled a slice at a time from idle time.
struct TFindPanelMatches {
  // Cleared by every edit: the matches are collected again.
  bool valid = false;
  TCompoundFragment matches;            // the found text of each match
  std::vector<TDocRange> wholeMatches;  // the same matches, context included
  std::vector<std::u16string> contexts;
  // Where the next slice starts; the paragraph is -1 once the search is done.
  std::int32_t resumePar = -1;
  std::int32_t resumeOffset = 0;
  // The panel lists only the header line of the document.
  bool collapsed = false;

  std::int32_t Count() const { return static_cast<std::int32_t>(wholeMatches.size()); }
  bool Complete() const { return valid && resumePar < 0; }
  // Forgets the matches; the next slice starts at the first paragraph.
  void Invalidate() {
    valid = false;
    matches.SetCount(0);
    wholeMatches.clear();
    contexts.clear();
    resumePar = -1;
  }
};

}  // namespace qm
