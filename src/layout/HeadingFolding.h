// Folding of headings: a folded heading hides the main-text paragraphs
// under it (up to the next heading of its level or higher, tables whole),
// and the notes whose references it hides.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "document/Positions.h"

namespace qm {

class TDoc;

// A first and last hidden paragraph; first is kNone for none.
using TCollapsedRange = std::pair<std::int32_t, std::int32_t>;

// A main-text paragraph outside tables followed by a deeper outline level
// (or, for a heading, by a table); never the last main-text paragraph.
bool IsCollapsibleHeading(TDoc& document, std::int32_t paragraph);
// The number of runs of hidden paragraphs, recomputed when they are dirty.
std::int32_t CollapsedRangeCount(TDoc& document);
// The runs as whole-paragraph ranges; none in a document without a window.
std::vector<TDocRange> CollapsedRuns(TDoc& document);
// The run holding the paragraph; none in a document without a window.
TCollapsedRange CollapsedRangeOf(TDoc& document, std::int32_t paragraph);
// The note paragraph's reference lies in a run of hidden paragraphs.
bool NoteRefCollapsed(TDoc& document, std::int32_t paragraph);
// The paragraph of the reference of the note the paragraph belongs to, or
// kNone (not a note's paragraph): a note's later paragraphs belong to the
// note opened before them.
std::int32_t NoteReferencePar(TDoc& document, std::int32_t paragraph);
// The heading whose fold hides the paragraph (for a note's paragraph: the
// one hiding its reference), or kNone.
std::int32_t CollapsedHeadingOf(TDoc& document, std::int32_t paragraph);
// Unfolds the heading.
void ExpandHeading(TDoc& document, std::int32_t heading);
// The paragraph's folded mark, and setting it (the runs are then rebuilt and
// the layout redone from the paragraph).
bool IsHeadingFolded(const TDoc& document, std::int32_t paragraph);
void SetHeadingFolded(TDoc& document, std::int32_t paragraph, bool folded);
// Folds or unfolds the heading at the position, leaving the caret on it.
void ToggleCollapsed(TDoc& document, const TDocPos& position);
// Unfolds every heading that hides part of the fragment; true when any was.
bool ExpandForFragment(TDoc& document, const TCompoundFragment& fragment);

}  // namespace qm
