// The other occurrences of the selected word, marked while it stays
// selected: capturing the word, which starts the background search,
// selecting every match it found, and stopping it.
#pragma once

#include <cstdint>

#include "document/Document.h"

namespace qm {

// Remembers the selected word when the selection is one run of whole words
// within a paragraph (at most 1024 characters) and marking is on (bit 16 of
// the editing flags clear, the Spotlight off); the search then starts at
// the searched text's first paragraph. Otherwise the marks are dropped.
void CaptureSelectedWord(TDoc& document, std::uint32_t editFlags);
// The matches found become the selection.
void SelectAllMatches(TDoc& document);
// Ends the search; after a finished one with several matches the view is
// repainted, so that their marks go.
void StopMatchSearch(TDoc& document);

}  // namespace qm
