// The zoom of a shown document through the zoom value and the zoom step,
// and the view commands that reach them.
#include "ui/commands/ZoomCommands.h"

#include <gtest/gtest.h>

#include <string>

#include "core/settings/ConfigMan.h"
#include "document/Document.h"
#include "layout/ViewGeometry.h"
#include "ui/RuleWorld.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/ViewCommands.h"

namespace qm {
namespace {

// One command run on a view with a given zoom and fit mode, and what both must be afterwards. A
// fit mode of 0 means a plain percentage.
struct TZoomCase {
  const char* name;
  std::int32_t startZoom;
  std::uint8_t startFit;
  std::int32_t command;
  TCommandValue value;
  std::int32_t wantZoom;  // -1: whatever the fit mode makes it
  std::uint8_t wantFit;
};

// With a fit mode the percentage is 0 and plays no part; without one, `kind` stays 0 and the
// number counts.
TCommandValue Zoom(std::int32_t percent, std::int32_t fit = 0) {
  TCommandValue value;
  value.number = percent;
  value.kind = fit;
  return value;
}

// Here `kind` is the direction, 1 for in and 0 for out, and `number` is always positive.
TCommandValue Step(bool in, std::int32_t step) {
  TCommandValue value;
  value.kind = in ? 1 : 0;
  value.number = step;
  value.x = 40;
  value.y = 30;
  return value;
}

// Results are limited to 10 and 500: 495 + 25 stops at 500, and 20 - 25 at 10. A step that cannot
// move the zoom, such as 500 + 10, leaves the fit mode alone, while one that does move it ends the
// mode.
const TZoomCase kZoomCases[] = {
    {"FivePercentGivesTen", 100, 0, kCmdZoomValue, Zoom(5), 10, 0},
    {"AboveTheMostGivesFiveHundred", 100, 0, kCmdZoomValue, Zoom(900), 500, 0},
    {"APercentageEndsTheFitMode", 100, 3, kCmdZoomValue, Zoom(150), 150, 0},
    {"AFitModeIsKept", 100, 0, kCmdZoomValue, Zoom(0, 2), -1, 2},
    {"StepInStopsAtFiveHundred", 495, 0, kCmdZoomStep, Step(true, 25), 500, 0},
    {"StepOutStopsAtTen", 20, 0, kCmdZoomStep, Step(false, 25), 10, 0},
    {"StepEndsTheFitMode", 200, 1, kCmdZoomStep, Step(false, 10), 190, 0},
    {"NullStepKeepsTheFitMode", 500, 3, kCmdZoomStep, Step(true, 10), 500, 3},
    {"NullStepOutKeepsTheFitMode", 10, 1, kCmdZoomStep, Step(false, 10), 10, 1},
    {"Zoom100IsExactlyAHundred", 250, 4, 6174, {}, 100, 0},
    {"PageWidthIsAKind", 100, 0, 6170, {}, -1, 1},
    {"TextWidthIsAKind", 100, 0, 6171, {}, -1, 2},
    {"WholePageIsAKind", 100, 0, 6172, {}, -1, 3},
    {"TwoPagesIsAKind", 100, 0, 6173, {}, -1, 4},
    {"IncreaseZoomFactorAddsTen", 100, 3, 6196, {}, 110, 0},
    {"DecreaseZoomFactorTakesTen", 100, 0, 6195, {}, 90, 0},
};

class ZoomCommands : public ::testing::TestWithParam<TZoomCase> {};

TEST_P(ZoomCommands, SetTheZoomAndFitMode) {
  const TZoomCase& c = GetParam();
  test::TRuleWorld w;
  w.Plain();
  InstallViewCommands();
  TDocView& view = ViewOf(w.doc);
  // Written straight into the view, so the starting pair is exactly that of the case, with no
  // command having adjusted it.
  view.Zoom = c.startZoom;
  view.ZoomFit = c.startFit;
  const int updates = w.context->uiUpdatesRun;
  // Commands from this offset on carry a value and need the call that passes it; the plain menu
  // commands leave the case's `value` unused.
  if (c.command >= kValuedOffset) {
    GetCommandManager().ExecuteValue(c.command, c.value);
  } else {
    GetCommandManager().Execute(c.command);
  }
  EXPECT_EQ(view.ZoomFit, c.wantFit);
  if (c.wantZoom >= 0) {
    EXPECT_EQ(view.Zoom, c.wantZoom);
  }
  // Also covers the fit modes, whose resulting zoom is not fixed by the case but must still be
  // within the limits.
  EXPECT_GE(view.Zoom, kMinZoom);
  EXPECT_LE(view.Zoom, kMaxZoom);
  // Asks for at least one update, and for steps that change nothing as well.
  EXPECT_GT(w.context->uiUpdatesRun, updates);
}

INSTANTIATE_TEST_SUITE_P(Cases, ZoomCommands, ::testing::ValuesIn(kZoomCases),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// Beside another document with synchronized scrolling, the other document
// takes every zoom, and the side-by-side zoom is remembered; the zoom
// passed on does not come back (it would never end).
TEST(ZoomSideBySideTest, ThePartnerFollowsEveryZoom) {
  test::TRuleWorld w;
  w.Plain();
  InstallViewCommands();
  TDoc partner(true);
  partner.AppendPar();
  ViewOf(partner);
  const TViewServices saved = ViewServices();
  TViewServices services = saved;
  // Partners point at each other, so a zoom passed on without a stop would go back and forth.
  services.syncScrollPartner = [&](const TDoc& document) -> TDoc* {
    return &document == &w.doc ? &partner : &w.doc;
  };
  SetViewServices(services);
  struct TStep {
    std::int32_t command;
    TCommandValue value;
    std::int32_t zoom;
    std::uint8_t fit;
  };
  // The steps build on one another: 150 is set first, and the step of 10 makes it 160.
  for (const TStep& step : {TStep{kCmdZoomValue, Zoom(150), 150, 0},
                            TStep{kCmdZoomStep, Step(true, 10), 160, 0},
                            TStep{kCmdZoomValue, Zoom(0, 3), -1, 3}}) {
    GetCommandManager().ExecuteValue(step.command, step.value);
    EXPECT_EQ(ViewOf(partner).ZoomFit, step.fit) << step.command;
    EXPECT_EQ(ViewOf(partner).Zoom, step.zoom >= 0 ? step.zoom : ViewOf(partner).Zoom);
    EXPECT_EQ(GetConfigMan().Options().general.sideBySideZoom, ViewOf(w.doc).Zoom);
    EXPECT_EQ(GetConfigMan().Options().general.sideBySideZoomKind, step.fit);
  }
  // The lambda refers to local documents, so the former services must be back before these go out
  // of scope.
  SetViewServices(saved);
}

}  // namespace
}  // namespace qm
