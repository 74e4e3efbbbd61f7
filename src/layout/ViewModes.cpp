// View modes, print preview and temporary view modes.
#include "layout/ViewModes.h"

#include <stdexcept>

#include "document/DocWindow.h"
#include "document/Document.h"
#include "document/Operations.h"
#include "document/SplitPanes.h"
#include "layout/CaretAndScroll.h"
#include "layout/Pagination.h"
#include "layout/ViewGeometry.h"

namespace qm {
namespace {

// Raised by SetPrintPreview before it touches the flags and lowered once the last of them is
// popped, just ahead of the final repaint.
bool printPreviewSwitching = false;

void UpdateUINow() { UndoServices().updateUINow.Call(); }

// Formatted documents are kind 0, plain text kind 1.
int ViewModeKind(const TDoc& doc) { return doc.Format >= kFormatTXT ? 1 : 0; }

// The option and the default are kept per kind, so switching a plain text document leaves the
// default of formatted ones as it was.
void RememberAsDefault(const TDoc& document, std::uint8_t mode) {
  TDisplayOptions& options = ViewOptions();
  const auto kind = static_cast<std::size_t>(ViewModeKind(document));
  if (options.viewModeFollowsLastDocument[kind]) options.defaultViewMode[kind] = mode;
}

}  // namespace

void RememberViewMode(TDoc& document) {
  const TDocView& view = ViewOf(document);
  RememberAsDefault(document, view.PrintPreview ? view.PreviewSavedViewMode : document.ViewMode);
}

void SetLayoutMode(TDoc& document, std::uint8_t mode) {
  if (mode == document.ViewMode) return;
  document.ViewMode = mode;
  RememberAsDefault(document, mode);
  // The pair makes two entries and the next push a third, hence PopFlags(3) once the window is
  // arranged. ResetView then runs under its own entry.
  document.PushFlagPair(kFlagPaintingSuspended, kFlagViewLayoutFrozen);
  document.PushFlag(kFlagNoRepaintOnZoom);
  if (IDocWindow* window = WindowOf(document)) window->Relayout();
  document.PopFlags(3);
  document.PushFlagOr(kFlagKeepShapeSelection, document.EditedHeaderFooter == nullptr);
  ResetView(document);
  document.PopFlag();
  UpdateUINow();
}

bool PrintPreviewSwitching() { return printPreviewSwitching; }

// Needs a load before the next store: a second store in a row would save the preview's zoom as the
// normal one and lose the user's.
void StoreViewSettings(TDoc& document) {
  TDocView& view = ViewOf(document);
  view.PreviewSavedZoom = ViewOf(document).Zoom;
  view.PreviewSavedZoomFit = ViewOf(document).ZoomFit;
  ViewOf(document).Zoom = ViewOptions().printPreviewZoom;
  ViewOf(document).ZoomFit = ViewOptions().printPreviewZoomFit;
}

void LoadViewSettings(TDoc& document) {
  const TDocView& view = ViewOf(document);
  ViewOf(document).Zoom = view.PreviewSavedZoom;
  ViewOf(document).ZoomFit = view.PreviewSavedZoomFit;
}

// Swaps the saved and current settings first, then applies zoom, mode, window layout and scroll
// position in that order, with painting suspended until the end.
void SetPrintPreview(TDoc& document, bool on) {
  TDocView& view = ViewOf(document);
  if (view.PrintPreview == on) return;
  // Print preview shows one view: a split document is joined first (the
  // window is arranged below).
  if (TDocSplit* split = FindSplit(document); on && split && split->state.on) {
    split->state.on = false;
    split->inactive = TSplitPane{};
  }
  printPreviewSwitching = true;
  document.PushFlag(kFlagPaintingSuspended);
  document.PushFlag(kFlagNoRepaintOnZoom);
  view.PrintPreview = on;
  // Preview runs in page layout, mode 0. When it is switched off, the saved mode replaces this
  // value.
  std::uint8_t mode = 0;
  if (on) {
    // Saved before the mode is overwritten below. RememberViewMode reads this field as long as the
    // preview is on.
    view.PreviewSavedViewMode = document.ViewMode;
    view.PreviewSavedOrigin = ViewOf(document).ViewOrigin;
    StoreViewSettings(document);
  } else {
    LoadViewSettings(document);
    document.SetFlag(kFlagLayoutWidthValid, false);
    mode = view.PreviewSavedViewMode;
  }
  // Store and load only exchanged the numbers, so the zoom already in the view is passed on here
  // to take effect.
  SetZoom(document, ViewOf(document).Zoom);
  // Entering from page layout compares 0 with 0 and skips the reset, unless space between pages is
  // hidden: then the view is reset in both directions.
  if (mode != document.ViewMode || ViewOptions().hideSpaceBetweenPages) {
    document.ViewMode = mode;
    ResetView(document);
  }
  // Takes off kFlagNoRepaintOnZoom only. Painting stays suspended until the second pop.
  document.PopFlag();
  if (IDocWindow* window = WindowOf(document)) window->Relayout();
  UpdateViewLayout(document);
  // The preview shows the fields as they will print.
  if (on) {
    const auto& updateFields = ViewServices().updateFieldsForPrint;
    if (!updateFields) throw std::logic_error("the field update for printing is not installed");
    updateFields(document);
  }
  // The old origin belongs to the old layout, so it is applied after the mode and zoom are back
  // and the view is laid out.
  if (!on) ScrollTo(document, view.PreviewSavedOrigin);
  UpdateUINow();
  document.PopFlag();
  printPreviewSwitching = false;
  Repaint(document);
}

// There is one slot for the saved mode and origin, so these brackets don't nest: a second begin
// would save the temporary mode as the one to return to.
void BeginTempViewMode(TDoc& document, std::uint8_t mode) {
  if (mode != 0 && document.EditedHeaderFooter) {
    if (const auto& leave = ViewServices().leaveHeaderFooter) {
      leave(document);
    } else {
      document.EditedHeaderFooter = nullptr;
      document.EditedPage = kNone;
    }
  }
  TDocView& view = ViewOf(document);
  view.TempViewMode = document.ViewMode;
  view.TempViewOrigin = ViewOf(document).ViewOrigin;
  document.PushFlagPair(kFlagViewLayoutFrozen, kFlagScrollBarsFrozen);
  document.ViewMode = mode;
  document.PushFlagPair(kFlagPaintingSuspended, kFlagViewLayoutFrozen);
  document.PushFlag(kFlagNoRepaintOnZoom);
  document.PushFlagOff(kFlagViewRefreshOn);
  ClearAllParLines(document);
  ClearPages(document);
  document.SetFlag(kFlagTempViewModeActive, true);
}

void EndTempViewMode(TDoc& document, bool restore) {
  // Guards the pops below, which without a begin would remove entries pushed by others.
  if (!document.Flag(kFlagTempViewModeActive)) return;
  const TDocView& view = ViewOf(document);
  if (restore) {
    document.ViewMode = view.TempViewMode;
    ClearAllParLines(document);
    ClearPages(document);
  }
  // Takes off the last four of the six entries. The first pair, frozen view layout and scroll
  // bars, stays on while the old layout is rebuilt.
  document.PopFlags(4);
  // With a relayout already pending, the origin and the pagination are not restored here.
  if (restore && document.MainPostActions.RelayoutFrom == kNone) {
    ViewOf(document).ViewOrigin = view.TempViewOrigin;
    CompletePagination(document);
    TDocPos caret = document.Caret;
    LayOutToPos(document, caret, false);
  }
  document.PopFlags(2);
  document.SetFlag(kFlagTempViewModeActive, false);
}

}  // namespace qm
