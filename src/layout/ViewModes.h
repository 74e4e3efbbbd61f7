// Switching what a document's view shows: the view mode (page layout, draft,
// draft wrapped to the window), print preview with the view it returns to,
// and the temporary view mode under which whole-document jobs (export, field
// update) lay the document out.
#pragma once

#include <cstdint>

namespace qm {

class TDoc;

// Switches to view mode 0, 1 or 2 and lays the view out again; nothing when
// the document shows it already. Under "The view mode of the last active
// document" the mode becomes the default of the document's kind.
void SetLayoutMode(TDoc& document, std::uint8_t mode);
// A document window activated: under "The view mode of the last active
// document" its view mode (in print preview the one it returns to) becomes
// the default of the document's kind.
void RememberViewMode(TDoc& document);

// Turns print preview on (page layout at the configured preview zoom) or off
// (the view mode, zoom, fit mode and origin from before it).
void SetPrintPreview(TDoc& document, bool on);
// Set while print preview is being switched on or off.
bool PrintPreviewSwitching();
// The zoom of the normal view around print preview: store takes the normal
// view's zoom and fit mode aside and puts in the preview's, load puts them
// back. Neither lays anything out; a writer saving a document in print
// preview loads before writing and stores afterwards, so that the file
// records the normal view's zoom.
void StoreViewSettings(TDoc& document);
void LoadViewSettings(TDoc& document);

// Brackets a whole-document job that needs the document laid out in a view
// mode: begin discards the layout and holds view updates back (six flag
// entries); end with restore returns to the former mode and origin. A
// header or footer being edited is left first, unless the mode is page
// layout. End without a begin does nothing.
void BeginTempViewMode(TDoc& document, std::uint8_t mode);
void EndTempViewMode(TDoc& document, bool restore);

}  // namespace qm
