// The places stored in range objects (the start and end of fields, notes,
// headers and footers), brought back to where their marks stand after
// edits, undo and redo moved paragraphs or marks.
#pragma once

namespace qm {

class TDoc;

// When marks or content changed since the last time (kFlagFieldListDirty),
// sets every range object's start and end to the places of its marks. The
// layout reads note texts and headers by these places.
void RefreshObjectPlaces(TDoc& document);

}  // namespace qm
