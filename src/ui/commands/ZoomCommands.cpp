/*
 * Carries out the zoom commands on the command's target document: one sets a percentage or fit
 * mode, the other steps the zoom around a window point. After a change the window's controls are
 * rearranged if the fit mode differs, and the resulting zoom goes to the side-by-side partner by
 * running the value command again with the partner as target. A shared static flag stops that
 * nested run from passing the zoom on again.
 */
#include "ui/commands/ZoomCommands.h"

#include <algorithm>

#include "core/settings/ConfigMan.h"
#include "document/Document.h"
#include "layout/ViewGeometry.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandManager.h"

namespace qm {

namespace {

// Set while a zoom is passed on to the side-by-side partner, so that it
// does not come back.
bool& PassingZoomToPartner() {
  static bool passing = false;
  return passing;
}

TDoc* SideBySidePartner(const TDoc& document) {
  if (PassingZoomToPartner()) return nullptr;
  const TViewServices& services = ViewServices();
  return services.syncScrollPartner ? services.syncScrollPartner(document) : nullptr;
}

// The document shown beside this one takes its zoom, which is remembered
// for the side-by-side view.
void PassZoomToPartner(TDoc& partner, const TDocView& view) {
  TCommandValue value;
  // Read from the view after the change, so the partner gets the clamped result and not the
  // requested number.
  value.number = view.Zoom;
  value.kind = view.ZoomFit;
  {
    // The destructor clears the flag on every way out of the block, an exception included; left
    // set, it would cut off later zooms from the partner.
    struct TPassing {
      TPassing() { PassingZoomToPartner() = true; }
      ~TPassing() { PassingZoomToPartner() = false; }
    } passing;
    TCommandTargetScope scope(&partner);
    GetCommandManager().ExecuteValue(kCmdZoomValue, value);
  }
  TGeneralOptions& general = GetConfigMan().Options().general;
  general.sideBySideZoom = view.Zoom;
  general.sideBySideZoomKind = view.ZoomFit;
}

// The caller must save fitBefore before touching the view, since the comparison is with the view's
// present mode.
void ArrangeAfterFitChange(TDoc& document, std::uint8_t fitBefore) {
  if (ViewOf(document).ZoomFit == fitBefore) return;
  if (IDocWindow* window = WindowOf(document)) window->ArrangeControls();
}

// A nonzero fit takes precedence and percent is then ignored.
void SetZoomValue(TDoc& document, std::int32_t percent, std::uint8_t fit) {
  TDocView& view = ViewOf(document);
  const std::uint8_t fitBefore = view.ZoomFit;
  if (fit != 0) {
    SetZoomFitMode(document, fit);
  } else {
    view.ZoomFit = 0;
    SetZoom(document, std::clamp(percent, kMinZoom, kMaxZoom));
  }
  ArrangeAfterFitChange(document, fitBefore);
  if (TDoc* partner = SideBySidePartner(document)) PassZoomToPartner(*partner, view);
}

// The zoom changes by the step around the window point; a step that leaves
// the zoom as it is changes nothing, the fit mode included.
void StepZoom(TDoc& document, const TCommandValue& value) {
  TDocView& view = ViewOf(document);
  // Here kind is the direction: number 10 steps by +10 when kind is nonzero and by -10 when it is
  // 0.
  const std::int32_t step = value.kind != 0 ? value.number : -value.number;
  const std::int32_t zoom = std::clamp(view.Zoom + step, kMinZoom, kMaxZoom);
  if (zoom == view.Zoom) return;
  const std::uint8_t fitBefore = view.ZoomFit;
  view.ZoomFit = 0;
  TZoomTarget target;
  target.windowX = value.x;
  target.windowY = value.y;
  // Pairs the window point with the document point under it: origin 300 and window x 200 give 500.
  target.x = view.ViewOrigin.x + value.x;
  target.y = view.ViewOrigin.y + value.y;
  SetZoomKeepingView(document, zoom, &target);
  ArrangeAfterFitChange(document, fitBefore);
  if (TDoc* partner = SideBySidePartner(document)) PassZoomToPartner(*partner, view);
}

}  // namespace

void ExecuteZoomCommand(std::int32_t command, const TCommandValue& value) {
  TDoc* target = CommandTargetDoc();
  if (!target) return;
  if (command == kCmdZoomValue) {
    SetZoomValue(*target, value.number, static_cast<std::uint8_t>(value.kind));
  } else if (command == kCmdZoomStep) {
    StepZoom(*target, value);
  } else {
    return;
  }
  CommandContext().UpdateUiNow();
}

void StepZoomAroundCentre(bool in) {
  TDoc* target = CommandTargetDoc();
  if (!target) return;
  TCommandValue value;
  value.kind = in ? 1 : 0;
  value.number = kZoomCommandStep;
  // Without a window the point keeps the value's initial coordinates; an area 800 wide gives x
  // 400.
  if (const IDocWindow* window = WindowOf(*target)) {
    value.x = window->DocAreaWidth() / 2;
    value.y = window->DocAreaHeight() / 2;
  }
  GetCommandManager().ExecuteValue(kCmdZoomStep, value);
}

}  // namespace qm
