// The temporary highlight with which panels (bookmarks, index, find,
// sections) show a fragment: it is selected and scrolled to while the panel
// points at it, and afterwards the user's caret, selection and view come
// back. The idle handler drives its steps.
#pragma once

#include "document/Document.h"

namespace qm {

// Starts the highlight of the fragment (or of the one range when no
// fragment is given), or retargets a running one. Text under a folded
// heading shows as its heading.
void ShowFragment(TDoc& document, const TCompoundFragment* fragment, const TDocRange* range,
                  bool showSpecialSymbols);
// True when the highlight wants a step: it runs and 500 ms have passed.
bool ShowFragmentStepDue(const TDoc& document);
void ShowFragmentStep(TDoc& document);
// Ends the highlight and puts back the caret, the selection and the view.
void EndShowFragment(TDoc& document);
// Ends the highlight leaving the shown fragment selected, or with
// `caretToStart` the caret at its start and nothing selected.
void EndShowFragmentAt(TDoc& document, bool caretToStart);

}  // namespace qm
