// The view's part of the update after an operation: pagination from the
// marked page, the caret kept where it can show (out of headers and footers
// no longer edited), header and footer editing carried over to the new
// pages, the selection restored, the view scrolled to the caret, to a marked
// point or to the selected shapes, and the repaint of what changed. The
// layout state's answers to the model (the page a change of a paragraph
// affects, the in-place re-layout of an edited paragraph) live beside it.
#pragma once

#include "document/PostActions.h"

namespace qm {

class TDoc;

// Reads the record once for a document shown for editing: paginates from
// the marked page, places caret and selection where the view can show them,
// scrolls, repaints and resets the record.
void UpdateViewAfterOperation(TDoc& document, TPostActions& actions);

}  // namespace qm
