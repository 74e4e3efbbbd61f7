// Two documents side by side in the main window: the halves of the area,
// the windows' places, states and zooms given back when the view ends or one
// of its documents closes, the partner following the scrolls, swapping, and
// the pair arranged again after the area changed its size.
#include "ui/windows/SideBySide.h"

#include <gtest/gtest.h>

#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "core/settings/ConfigMan.h"
#include "layout/ViewGeometry.h"
#include "ui/commands/CommandEnabling.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/ViewCommands.h"
#include "ui/windows/DocumentWindow.h"
#include "ui/windows/FileCommands.h"
#include "ui/windows/MainWindow.h"
#include "ui/windows/DocumentAreaFixture.h"
#include "ui/windows/WindowCommands.h"

namespace qm {
namespace {

TEST(SideBySideHalvesTest, HalvesAreEqualAndRoundedDown) {
  struct TCase {
    QSize area;
    bool topBottom;
    QRect first, second;
  };
  const TCase cases[] = {
      {{800, 600}, false, {0, 0, 400, 600}, {400, 0, 400, 600}},
      {{801, 600}, false, {0, 0, 400, 600}, {400, 0, 400, 600}},
      {{800, 601}, true, {0, 0, 800, 300}, {0, 300, 800, 300}},
      {{1, 1}, false, {0, 0, 0, 1}, {0, 0, 0, 1}},
  };
  for (const TCase& c : cases) {
    const auto [first, second] = SideBySideHalves(c.area, c.topBottom);
    EXPECT_EQ(first, c.first) << c.area.width() << "x" << c.area.height();
    EXPECT_EQ(second, c.second) << c.area.width() << "x" << c.area.height();
  }
}

std::string LongDocument() {
  std::string text;
  for (int i = 0; i < 120; ++i) text += "A line of the document\\par ";
  return text;
}

// An odd width: the halves are one pixel short of the area.
class SideBySideTest : public testing::TDocumentAreaTest {
 protected:
  SideBySideTest() : TDocumentAreaTest(LongDocument(), {901, 700}) {
    InstallViewCommands();
    InstallSideBySide();
    TDocumentServices documents = DocumentServices();
    documents.activeDocument = [] { return CommandContext().ActiveDocument(); };
    SetDocumentServices(std::move(documents));
    GetConfigMan().Options().general.sideBySideZoom = 80;
    GetConfigMan().Options().general.sideBySideZoomKind = 0;
  }
  ~SideBySideTest() override {
    SetSideBySide(nullptr, nullptr);
    SetViewServices({});
  }

  QMdiSubWindow* Window(std::size_t place) const { return WindowOfDocument(place); }
  QSize Room() const { return window_.DocumentArea()->viewport()->size(); }
  void SetZoom(std::size_t place, std::int32_t zoom) {
    TCommandValue value;
    value.number = zoom;
    TCommandTargetScope scope(&Doc(place));
    GetCommandManager().ExecuteValue(206100, value);
  }
};

// States: 0 normal, 2 maximised. Each case ends the view by the command or
// by closing the third document's partner.
TEST_F(SideBySideTest, EndingGivesBothWindowsTheirPlaceStateAndZoomBack) {
  struct TCase {
    const char* name;
    bool maximized;
  };
  for (const TCase& c : {TCase{"normal windows", false}, TCase{"maximised windows", true}}) {
    SCOPED_TRACE(c.name);
    Window(0)->showNormal();
    Window(1)->showNormal();
    Window(0)->setGeometry(10, 20, 300, 200);
    Window(1)->setGeometry(50, 60, 320, 240);
    SetZoom(0, 120);
    SetZoom(1, 150);
    if (c.maximized) Window(0)->showMaximized();
    DocFormOf(Doc(0))->BringToFront();

    ASSERT_TRUE(IsCommandEnabled(90400));
    SetSideBySide(&Doc(0), &Doc(1));
    const auto [left, right] = SideBySideHalves(Room(), false);
    EXPECT_EQ(Window(0)->geometry(), left);
    EXPECT_EQ(Window(1)->geometry(), right);
    EXPECT_EQ(left.width(), right.width()) << "an odd area gives equal halves";
    EXPECT_EQ(ViewOf(Doc(0)).Zoom, 80);
    EXPECT_EQ(ViewOf(Doc(1)).Zoom, 80);
    EXPECT_TRUE(DocDispatcher().state & kDispatchSideBySide);
    EXPECT_EQ(window_.DocumentArea()->activeSubWindow(), Window(0)) << "the first is active";

    ExecuteCommand(90400);
    EXPECT_FALSE(SideBySideOn());
    EXPECT_FALSE(DocDispatcher().state & kDispatchSideBySide);
    EXPECT_EQ(ViewOf(Doc(0)).Zoom, 120);
    EXPECT_EQ(ViewOf(Doc(1)).Zoom, 150);
    EXPECT_EQ(Window(0)->isMaximized(), c.maximized);
    // The area keeps one window maximised, the active one, and hands the
    // state on to the window it activates next.
    DocFormOf(Doc(1))->BringToFront();
    EXPECT_EQ(Window(1)->isMaximized(), c.maximized);
    Window(0)->showNormal();
    Window(1)->showNormal();
    EXPECT_EQ(Window(0)->geometry(), QRect(10, 20, 300, 200));
    EXPECT_EQ(Window(1)->geometry(), QRect(50, 60, 320, 240));
  }
}

TEST_F(SideBySideTest, ClosingOneDocumentEndsTheViewAndRestoresTheOther) {
  Window(2)->showNormal();
  Window(2)->setGeometry(30, 40, 333, 222);
  SetZoom(2, 130);
  SetSideBySide(&Doc(1), &Doc(2));
  ASSERT_EQ(ViewOf(Doc(2)).Zoom, 80);
  TDoc* kept = &Doc(2);

  DocDispatcher().DocClosed(Doc(1));
  EXPECT_FALSE(SideBySideOn());
  EXPECT_EQ(ViewOf(*kept).Zoom, 130);
  EXPECT_EQ(DocFormOf(*kept)->SubWindow()->geometry(), QRect(30, 40, 333, 222));
}

TEST_F(SideBySideTest, TheSecondFollowsTheFirstsScrollsWhileSynchronised) {
  SetSideBySide(&Doc(0), &Doc(1));
  ASSERT_TRUE(CommandContext().SideBySideView().synchronizedScrolling);
  ScrollToY(Doc(0), 300);
  EXPECT_EQ(ViewOf(Doc(0)).ViewOrigin.y, 300);
  EXPECT_EQ(ViewOf(Doc(1)).ViewOrigin.y, 300);

  // Switched off and on again, the distance between the two is kept.
  ExecuteCommand(90401);
  EXPECT_FALSE(CommandContext().SideBySideView().synchronizedScrolling);
  ScrollToY(Doc(1), 100);
  ScrollToY(Doc(0), 200);
  EXPECT_EQ(ViewOf(Doc(1)).ViewOrigin.y, 100) << "not synchronised";
  ExecuteCommand(90401);
  ScrollToY(Doc(0), 350);
  EXPECT_EQ(ViewOf(Doc(1)).ViewOrigin.y, 250);

  ScrollToY(Doc(2), 150);
  EXPECT_EQ(ViewOf(Doc(1)).ViewOrigin.y, 250) << "a document outside the pair leads nothing";
}

// After a twin undo the idle pass brings the other document forward; until
// then it leads the scrolls already.
TEST_F(SideBySideTest, TheDocumentToBringForwardLeadsAndComesForwardAtIdle) {
  SetSideBySide(&Doc(0), &Doc(1));
  const std::int32_t start = ViewOf(Doc(0)).ViewOrigin.y;
  ScrollToY(Doc(1), 200);
  EXPECT_EQ(ViewOf(Doc(0)).ViewOrigin.y, start) << "the inactive one leads nothing";

  RequestDocumentToFront(Doc(1));
  ScrollToY(Doc(1), 250);
  EXPECT_EQ(ViewOf(Doc(0)).ViewOrigin.y, 250);
  ScrollToY(Doc(0), 100);
  window_.RunIdlePass();
  EXPECT_EQ(Active(), Window(1));
  EXPECT_EQ(ViewOf(Doc(0)).ViewOrigin.y, 250) << "the partner follows the one now active";
}

TEST_F(SideBySideTest, SwappingTwiceAndTheAreaResizeKeepTheArrangement) {
  SetSideBySide(&Doc(0), &Doc(1));
  const QRect firstPlace = Window(0)->geometry();
  ExecuteCommand(90406);
  EXPECT_EQ(Window(1)->geometry(), firstPlace);
  EXPECT_EQ(SideBySideServices().first.Call().value_or(nullptr), &Doc(1));
  ExecuteCommand(90406);
  EXPECT_EQ(Window(0)->geometry(), firstPlace);

  ExecuteCommand(90402);
  EXPECT_EQ(Window(0)->geometry(), SideBySideHalves(Room(), true).first);

  window_.resize(700, 600);
  QTest::qWait(0);
  window_.RunIdlePass();
  const auto [top, bottom] = SideBySideHalves(Room(), true);
  EXPECT_EQ(Window(0)->geometry(), top);
  EXPECT_EQ(Window(1)->geometry(), bottom);
}

}  // namespace
}  // namespace qm
