// What the status bar shows of a document, gathered from it, and the running
// count of its words and characters that idle time keeps up to date.
#pragma once

#include <chrono>
#include <cstdint>

#include "ui/windows/StatusBar.h"

namespace qm {

class TDoc;

// The bar's state for the document (none: only the panels that need no
// document); `enabled` is the user's choice of panels.
TStatusBar::TState StatusStateOf(TDoc* document, std::uint32_t enabled);

struct TRunningCounts {
  std::int64_t charsNoSpaces = 0;
  std::int64_t charsWithSpaces = 0;
  std::int64_t words = 0;
};

// The counts of the last finished count of the document (of its selection
// when it has one); none before the first.
const TRunningCounts* StatusCountsOf(const TDoc& document);
// The whole document's counts of the last finished count; none before the
// first.
const TRunningCounts* DocumentCountsOf(const TDoc& document);

// Counts on from where the last slice stopped, from the end of the notes
// down to the first paragraph, for about `budget`; an edit or a selection
// change starts it again. True when the count finished in this slice.
bool CountStatisticsSlice(TDoc& document, std::chrono::milliseconds budget);
// Drops the counts of a closed document.
void ForgetStatusCounts(const TDoc& document);
// How many paragraphs the counting has counted rather than taken from its
// cache of unchanged paragraphs.
std::int64_t ParagraphsCountedForStatus(const TDoc& document);

}  // namespace qm
