// The background search for the other occurrences of the selected word:
// run in short slices from idle time, so that a long document is searched
// without holding up typing, and finished with the matches marked.
#pragma once

#include <chrono>

#include "document/Document.h"

namespace qm {

// Searches on from where the last slice stopped until the time is used up
// (at least one paragraph is searched), adding whole-word matches, letter
// case ignored, to the document's occurrence marks. True while the search
// goes on; false once it finished (the view repainted when there are
// several matches) or when none runs.
bool ContinueOccurrenceSearch(TDoc& document, std::chrono::steady_clock::duration budget);

}  // namespace qm
