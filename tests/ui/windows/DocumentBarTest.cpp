// The Document Bar: where its buttons go for each placement and crowding
// (embedded in the tool band too, with the bar below the band and More...),
// how wide a side bar may be, and what a click, a drag, something held over
// it from outside and a drop do to the open documents.
#include "ui/windows/DocumentBar.h"

#include <QApplication>
#include <QMimeData>
#include <QTest>

#include <tuple>

#include <gtest/gtest.h>

#include "core/settings/ConfigMan.h"
#include "document/Document.h"
#include "document/StateFlags.h"
#include "platform/gui/GuiPaintSupport.h"
#include "resources/UiTexts.h"
#include "support/OpenSaveFixture.h"
#include "support/ScriptedUserInterface.h"
#include "ui/commands/CommandContext.h"
#include "ui/commands/CommandEnabling.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/DocumentBarCommands.h"
#include "ui/commands/ViewCommands.h"
#include "ui/windows/FileCommands.h"
#include "ui/toolbars/ToolBand.h"
#include "ui/commands/ContextToolbars.h"
#include "ui/commands/ToolbarSets.h"
#include "ui/input/HotKeys.h"
#include "ui/windows/WindowCommands.h"
#include "ui/windows/DocumentWindow.h"
#include <QMdiArea>
#include <QMdiSubWindow>
#include "ui/windows/MainWindow.h"

namespace qm {
namespace {

const TDocBarMetrics kAt96 = ScaleDocBarMetrics(96);

TEST(DocumentBarLayout, ButtonsTakeTheirPlacesForEachPlacementAndCrowding) {
  using P = TDocBarPlacement;
  struct TCase {
    const char* what;
    TDocBarLayoutInput in;
    QRect firstShown;  // the first visible button
    int first, visible, perRow;
    QRect previous;  // empty: no scroll buttons
    bool previousEnabled, nextEnabled;
    int extent;
  } const cases[] = {
      // 11 x 80 is not below 596: the bar scrolls, six buttons of 532 / 6.
      {"eleven on a bottom bar", {P::kBottom, false, false, 1, 600, 31, 11, 0, -1, false},
       QRect(34, 3, 88, 26), 0, 6, 6, QRect(2, 3, 32, 26), false, true, 31},
      {"eleven, the last active", {P::kBottom, false, false, 1, 600, 31, 11, 0, 10, true},
       QRect(34, 3, 88, 26), 5, 6, 6, QRect(2, 3, 32, 26), true, false, 31},
      // Room for all: 160 wide at most, centred in the 596 pixels.
      {"three centred", {P::kTop, false, true, 1, 600, 31, 3, 0, 0, false},
       QRect(2 + 58, 3, 160, 26), 0, 3, 3, QRect(), false, false, 31},
      {"three, not centred", {P::kTop, false, false, 1, 600, 31, 3, 0, 0, false},
       QRect(2, 3, 160, 26), 0, 3, 3, QRect(), false, false, 31},
      // Three of the 160-pixel buttons fit in a row: stretched to 596 / 3.
      {"five in two rows", {P::kBottom, false, false, 2, 600, 57, 5, 0, 0, false},
       QRect(2, 3, 198, 26), 0, 5, 3, QRect(), false, false, 57},
      // Rotated buttons run down a right bar, a line in from its left edge.
      {"rotated right bar", {P::kRight, false, false, 1, 31, 400, 2, 0, 0, false},
       QRect(3, 2, 26, 160), 0, 2, 2, QRect(), false, false, 31},
      {"rotated, crowded", {P::kLeft, false, false, 1, 31, 300, 8, 0, 0, false},
       QRect(2, 34, 26, 116), 0, 2, 2, QRect(2, 2, 26, 32), false, true, 31},
      // Flat buttons: one per row; 8 x 26 does not fit in 200 pixels.
      {"flat side bar", {P::kLeft, true, false, 1, 120, 600, 3, 0, 0, false},
       QRect(2, 2, 115, 26), 0, 3, 1, QRect(), false, false, 0},
      // 131 pixels between the scroll buttons: five rows, the last active.
      {"flat side bar, crowded", {P::kRight, true, false, 1, 120, 200, 8, 0, 7, true},
       QRect(2, 34, 116, 26), 3, 5, 1, QRect(2, 3, 116, 32), true, false, 0},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.what);
    const TDocBarLayout layout = LayoutDocBar(test.in, kAt96);
    EXPECT_EQ(layout.first, test.first);
    EXPECT_EQ(layout.visible, test.visible);
    EXPECT_EQ(layout.perRow, test.perRow);
    EXPECT_EQ(layout.buttons[static_cast<std::size_t>(layout.first)], test.firstShown);
    EXPECT_EQ(layout.previous, test.previous);
    EXPECT_EQ(layout.previousEnabled, test.previousEnabled);
    EXPECT_EQ(layout.nextEnabled, test.nextEnabled);
    if (test.extent) {
      EXPECT_EQ(layout.extent, test.extent);
    }
    int shown = 0;
    for (const QRect& button : layout.buttons) shown += button.isEmpty() ? 0 : 1;
    EXPECT_EQ(shown, test.visible);
  }
}

TEST(DocumentBarLayout, TwoRowsAreFilledFromTheBottomAndScrollByAPageLessOne) {
  // Three fit in one row of two: the bottom one.
  TDocBarLayoutInput in{TDocBarPlacement::kBottom, false, false, 2, 600, 57, 3, 0, 0, false};
  EXPECT_EQ(LayoutDocBar(in, kAt96).buttons[0].top(), 3 + 26);
  // Eleven on a one-row bar: page 6, step 5, never past 11 - 6.
  in = {TDocBarPlacement::kBottom, false, false, 1, 600, 31, 11, 0, -1, false};
  TDocBarLayout layout = LayoutDocBar(in, kAt96);
  in.first = ScrollDocBar(layout, in, 1);
  EXPECT_EQ(in.first, 5);
  layout = LayoutDocBar(in, kAt96);
  EXPECT_EQ(ScrollDocBar(layout, in, 1), 5);
  EXPECT_EQ(ScrollDocBar(layout, in, -1), 0);
}

TEST(DocumentBarLayout, SideWidthsSnapToWholeColumnsOrStayWithinTheirBounds) {
  struct TCase {
    int proposed;
    bool rotated;
    int width, rows;
  } const cases[] = {
      {83, true, 83, 3}, {90, true, 83, 3}, {400, true, 135, 5},
      {3, true, 31, 1},  {30, false, 60, 0}, {5000, false, 640, 0},
      {200, false, 200, 0},
  };
  for (const TCase& test : cases) {
    const TDocBarSideWidth snapped = SnapDocBarSideWidth(test.proposed, test.rotated, 1920, kAt96);
    EXPECT_EQ(snapped.width, test.width) << test.proposed;
    EXPECT_EQ(snapped.rows, test.rows) << test.proposed;
  }
  EXPECT_EQ(DocBarRowsAtDistance(57, kAt96), 2);
  EXPECT_EQ(DocBarRowsAtDistance(400, kAt96), 5);
}

// A bar of its own over four open documents a to d (no windows: bringing a
// document to the front makes it the dispatcher's active one).
class DocumentBarTest : public testing::TOpenSaveTest {
 protected:
  DocumentBarTest()
      : saved_(SetCommandContext(MakeDispatcherCommandContext())),
        savedView_(GetConfigMan().Options().view) {
    InstallFileCommands();
    GetConfigMan().Options().view.documentBar = {1, 2, 1, 0};
    GetConfigMan().Options().view.flags = 0;
    for (const char* name : {"d.rtf", "b.rtf", "a.txt", "c.rtf"}) paths_.push_back(Rtf(name, "text"));
    bar_.resize(600, 31);
    OpenAll();
  }
  // d, b, a and c open, d active.
  void OpenAll() {
    ResetDocDispatcher();
    for (const std::u16string& path : paths_) EXPECT_TRUE(DocDispatcher().OpenFile(path));
    DocDispatcher().SetActiveDocument(DocDispatcher().Documents()[0].get());
    bar_.Rebuild();
    bar_.SetActiveDoc(DocDispatcher().ActiveDocument(), false);
  }
  ~DocumentBarTest() override {
    DocDispatcher().SelectedDocuments().clear();
    DocBarRequests() = {};
    GetConfigMan().Options().view = savedView_;
    SetCommandContext(std::move(saved_));
  }

  static std::string Names(const std::vector<TDoc*>& documents) {
    std::string names;
    for (const TDoc* document : documents) {
      const std::u16string& path = document->FileName;
      names += static_cast<char>(path[path.find_last_of(u'/') + 1]);
    }
    return names;
  }
  static std::string Open() {
    std::vector<TDoc*> documents;
    for (const auto& document : DocDispatcher().Documents()) documents.push_back(document.get());
    return Names(documents);
  }
  QPoint Centre(int index) const { return bar_.ButtonRect(index).center(); }
  void Drag(int from, QPoint to) {
    QTest::mousePress(&bar_, Qt::LeftButton, {}, Centre(from));
    QTest::mouseMove(&bar_, Centre(from) + QPoint(20, 0));
    QTest::mouseMove(&bar_, to);
    feedback_ = bar_.DragFeedback();
    QTest::mouseRelease(&bar_, Qt::LeftButton, {}, to);
  }

  std::unique_ptr<ICommandContext> saved_;
  const TViewOptions savedView_;
  std::vector<std::u16string> paths_;
  TDocBar bar_;
  TDocBarDragFeedback feedback_ = TDocBarDragFeedback::kIdle;
};

// Embedded in the band: rows of the command buttons' size, as many per row
// as 120-pixel buttons fit; the bar below the band goes on from where the
// embedded one stopped and ends in "More..." when documents still remain.
TEST(DocumentBarLayout, TheEmbeddedBarAndTheOneBelowTheBandShareTheDocuments) {
  using P = TDocBarPlacement;
  TDocBarLayoutInput embedded{P::kEmbedded, false, false, 1, 266, 36, 12, 0, 0, false};
  embedded.spacing = 4;
  embedded.buttonSize = 32;
  TDocBarLayout layout = LayoutDocBar(embedded, kAt96);
  EXPECT_EQ(layout.perRow, 2);
  EXPECT_EQ(layout.visible, 2);
  EXPECT_EQ(layout.buttons[0], QRect(3, 2, 130, 32)) << "spacing less a line in, (266 - 6) / 2";
  EXPECT_EQ(layout.buttons[1], QRect(133, 2, 130, 32));
  EXPECT_TRUE(layout.buttons[2].isEmpty());
  EXPECT_TRUE(layout.more.isEmpty());

  TDocBarLayoutInput below = embedded;
  below.overflow = true;
  below.width = 600;
  below.first = 2;
  for (const auto& [rows, visible, more, extent] :
       {std::tuple{1, 5, true, 2 * 36 - 2}, {2, 10, false, 2 * 36 - 2}}) {
    SCOPED_TRACE(rows);
    below.rows = rows;
    layout = LayoutDocBar(below, kAt96);
    EXPECT_EQ(layout.first, 2);
    EXPECT_EQ(layout.visible, visible);
    EXPECT_EQ(layout.buttons[2], QRect(3, 0, 118, 32)) << "at the top of the bar below";
    EXPECT_EQ(!layout.more.isEmpty(), more);
    if (more) {
      EXPECT_EQ(layout.more, QRect(3, 36, 594, 32)) << "a row of its own";
    }
    EXPECT_EQ(layout.extent, extent);
  }
}

TEST_F(DocumentBarTest, ADragAlongTheBarReordersTheOpenDocuments) {
  ASSERT_EQ(Open(), "dbac");
  struct TCase {
    const char* what;
    int from;
    int to;  // drop left of this button's centre; 4: after the last
    std::string open;
    TDocBarDragFeedback feedback;
  } const cases[] = {
      {"first behind the third", 0, 3, "badc", TDocBarDragFeedback::kInsert},
      {"last to the front", 3, 0, "cdba", TDocBarDragFeedback::kInsert},
      {"second to the end", 1, 4, "dacb", TDocBarDragFeedback::kInsert},
      {"onto its own place", 1, 1, "dbac", TDocBarDragFeedback::kNoDrop},
      {"just after itself", 1, 2, "dbac", TDocBarDragFeedback::kNoDrop},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.what);
    OpenAll();
    const QPoint to = test.to < 4 ? bar_.ButtonRect(test.to).topLeft() + QPoint(5, 5)
                                  : bar_.ButtonRect(3).topRight() + QPoint(-5, 5);
    Drag(test.from, to);
    EXPECT_EQ(feedback_, test.feedback);
    EXPECT_EQ(Open(), test.open);
    // The buttons follow the list.
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(bar_.DocumentAt(i), DocDispatcher().Documents()[static_cast<std::size_t>(i)].get());
  }
}

TEST_F(DocumentBarTest, SortedButtonsRefuseEveryDragAndAFarDragOrTheCloseButtonCloses) {
  GetConfigMan().Options().view.flags = kDocBarSorted;
  bar_.Rebuild();
  EXPECT_EQ(Open(), "abcd") << "sorted by name, case aside";
  EXPECT_EQ(bar_.ButtonCaption(0), "a");
  Drag(0, bar_.ButtonRect(3).center() + QPoint(10, 0));
  EXPECT_EQ(feedback_, TDocBarDragFeedback::kNoDrop);
  EXPECT_EQ(Open(), "abcd");

  // Just outside the bar nothing happens; far outside the document closes.
  Drag(1, QPoint(Centre(1).x(), -2));
  EXPECT_EQ(feedback_, TDocBarDragFeedback::kNoDrop);
  EXPECT_EQ(Open(), "abcd");
  Drag(1, QPoint(Centre(1).x(), -200));
  EXPECT_EQ(feedback_, TDocBarDragFeedback::kRemove);
  EXPECT_EQ(Open(), "acd");
  bar_.Rebuild();
  EXPECT_EQ(bar_.ButtonCount(), 3);

  // The close button stands over the hovered button and closes its document.
  bar_.show();
  QTest::mouseMove(&bar_, Centre(2));
  const QRect close = bar_.CloseButtonRect();
  ASSERT_TRUE(bar_.ButtonRect(2).contains(close));
  QTest::mouseMove(&bar_, close.center());
  QTest::mouseClick(&bar_, Qt::LeftButton, {}, close.center());
  EXPECT_EQ(Open(), "ac");
  EXPECT_TRUE(bar_.CloseButtonRect().isEmpty());
}

TEST_F(DocumentBarTest, ShiftAndCtrlClicksSelectDocumentsAndTheCommandsActOnThem) {
  // d is active.
  QTest::mouseClick(&bar_, Qt::LeftButton, Qt::ShiftModifier, Centre(2));
  EXPECT_EQ(Names(DocBarSelection()), "dba");
  EXPECT_TRUE(DocBarRequests().rebuild);
  EXPECT_EQ(DocDispatcher().ActiveDocument(), bar_.DocumentAt(2)) << "the click activates";
  EXPECT_EQ(CommandContext().DocumentBarSelectionCount(), 3);

  QTest::mouseClick(&bar_, Qt::LeftButton, Qt::ControlModifier, Centre(1));
  EXPECT_EQ(Names(DocBarSelection()), "da");
  QTest::mouseClick(&bar_, Qt::LeftButton, Qt::ControlModifier, Centre(0));
  EXPECT_EQ(Names(DocBarSelection()), "") << "a selection of one is none";
  // Ctrl on an empty selection takes the active document along.
  QTest::mouseClick(&bar_, Qt::LeftButton, Qt::ControlModifier, Centre(3));
  EXPECT_EQ(Names(DocBarSelection()), "dc");

  ExecuteFileCommand(1420);
  EXPECT_EQ(Names(DocBarSelection()), "dbac");
  EXPECT_TRUE(IsCommandEnabled(1430));
  EXPECT_FALSE(IsCommandEnabled(1425));
  EXPECT_NE(DisabledReasonText().find("combining documents"), std::string::npos);

  // Read-only: all when some are writable, then all writable again.
  bar_.DocumentAt(1)->SetFlag(kFlagOpenedReadOnly, true);
  EXPECT_EQ(GetCheckState(1430), 2);
  ExecuteFileCommand(1430);
  EXPECT_EQ(GetCheckState(1430), 1);
  for (TDoc* document : DocBarSelection()) EXPECT_TRUE(document->Flag(kFlagOpenedReadOnly));
  ExecuteFileCommand(1430);
  EXPECT_EQ(GetCheckState(1430), 0);

  ExecuteFileCommand(1421);
  EXPECT_FALSE(IsCommandEnabled(1427));
  // From the active c back to b.
  QTest::mouseClick(&bar_, Qt::LeftButton, Qt::ShiftModifier, Centre(1));
  ExecuteFileCommand(1427);
  EXPECT_EQ(Open(), "d") << "the selected documents closed";
  EXPECT_EQ(Names(DocBarSelection()), "");
}

TEST_F(DocumentBarTest, SomethingHeldOverAButtonForASecondActivatesItsDocument) {
  std::int64_t now = 0;
  bar_.SetClock([&now] { return now; });
  bar_.ExternalDragAt(Centre(0));
  EXPECT_EQ(bar_.ExternalDragDocument(), nullptr) << "the active document needs no waiting";
  bar_.ExternalDragAt(Centre(2));
  now = 700;
  bar_.ExternalDragAt(Centre(3));  // moved on: the wait starts again
  now = 1500;
  bar_.ExternalDragTimeUp();
  EXPECT_EQ(DocDispatcher().ActiveDocument(), bar_.DocumentAt(0));
  now = 1700;
  bar_.ExternalDragTimeUp();
  EXPECT_EQ(DocDispatcher().ActiveDocument(), bar_.DocumentAt(3));
  EXPECT_EQ(bar_.ExternalDragDocument(), nullptr);

  bar_.ExternalDragAt(Centre(1));
  bar_.ExternalDragLeft();
  now = 5000;
  bar_.ExternalDragTimeUp();
  EXPECT_EQ(DocDispatcher().ActiveDocument(), bar_.DocumentAt(3)) << "left before the second";
}

TEST_F(DocumentBarTest, ADropOnAButtonIsExplainedAtTheNextIdlePass) {
  testing::TScriptedUserInterfaceScope scope;
  SetStartingUp(false);
  TMainWindow window({});
  for (const bool files : {true, false}) {
    QMimeData data;
    if (files) {
      data.setUrls({QUrl::fromLocalFile("/tmp/x.rtf")});
    } else {
      data.setText("dragged text");
    }
    bar_.Dropped(&data);
    window.RunIdlePass();
    EXPECT_EQ(scope->asked.size(), files ? 0u : 1u);
  }
  ASSERT_EQ(scope->asked.size(), 1u);
  EXPECT_EQ(scope->asked[0].text,
            "You cannot drop an item onto a document button.\r\rBut if you drag the item over a "
            "document button without releasing the mouse button for about a second, the "
            "corresponding document window will be activated and you can then drag the item "
            "into the document window.");
  SetStartingUp(true);
}

TEST_F(DocumentBarTest, TheViewCommandsSwitchTheBarsOptions) {
  struct TCase {
    std::int32_t command;
    std::vector<std::int32_t> checked;  // among 6100, 6120-6124, 6131-6135 afterwards
  } const cases[] = {
      {6123, {6100, 6123, 6133}},
      {6133, {6100, 6123}},
      {6131, {6100, 6123, 6131}},
      {6120, {6100, 6120, 6131}},
      {6100, {6120, 6131}},
  };
  for (const TCase& test : cases) {
    ExecuteViewCommand(test.command);
    std::vector<std::int32_t> checked;
    for (std::int32_t command : {6100, 6120, 6121, 6122, 6123, 6124, 6131, 6132, 6133, 6134, 6135})
      if (GetCheckState(command) == 1) checked.push_back(command);
    EXPECT_EQ(checked, test.checked) << test.command;
  }
  // Vertical buttons only at a side, maximum width only at the top or bottom.
  ExecuteViewCommand(6100);
  ExecuteViewCommand(6123);
  EXPECT_TRUE(IsCommandEnabled(6133));
  EXPECT_FALSE(IsCommandEnabled(6135));
  ExecuteViewCommand(6122);
  EXPECT_FALSE(IsCommandEnabled(6133));
  EXPECT_TRUE(IsCommandEnabled(6135));
  EXPECT_TRUE(DocBarRequests().rebuild);
}

TEST_F(DocumentBarTest, DraggingTheInnerEdgeChangesRowsAndColumns) {
  // The top edge of a bottom bar, dragged up by two rows' worth.
  QTest::mousePress(&bar_, Qt::LeftButton, {}, QPoint(300, 0));
  QTest::mouseMove(&bar_, QPoint(300, -26));
  QTest::mouseRelease(&bar_, Qt::LeftButton, {}, QPoint(300, -26));
  EXPECT_EQ(DocBarOptions().rows, 2);
  EXPECT_EQ(bar_.height(), 57);

  // A rotated left bar snaps to whole columns, five at most.
  GetConfigMan().Options().view.documentBar = {1, 3, 1, 0};
  TDocBar side;
  side.resize(31, 300);
  side.Rebuild();
  for (const auto& [proposed, width, rows] : {std::tuple{90, 83, 3}, {400, 135, 5}, {20, 31, 1}}) {
    side.ProposeSideWidth(proposed);
    EXPECT_EQ(side.width(), width) << proposed;
    EXPECT_EQ(DocBarOptions().rows, rows) << proposed;
  }
}

TEST_F(DocumentBarTest, EmbeddedTheBandsSlotShowsTheFirstDocumentsAndTheBarBelowTheRest) {
  testing::TScriptedUserInterfaceScope ui;
  InitHotKeyManager();
  TOptionBytes& toolbars = GetConfigMan().Options().view.toolbars;
  const TOptionBytes savedToolbars = toolbars;
  toolbars[0] = 1;
  toolbars[2] = 0;
  GetConfigMan().Options().view.documentBar = {1, 0, 1, 0};
  // One row of buttons in the band: the slot holds two documents.
  const std::uint8_t savedRows = std::exchange(ActiveToolbarSettings().commandRows, 1);
  const bool startingUp = StartingUp();
  SetStartingUp(false);
  {
    TMainWindow window({});
    window.resize(900, 400);
    window.show();
    // The documents in windows of the main window, so that one is active.
    auto savedFactory = SetWindowFactory(MakeDocFormFactory(window.DocumentArea()));
    OpenAll();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    for (QMdiSubWindow* shown : window.DocumentArea()->subWindowList()) shown->show();
    window.DocumentArea()->setActiveSubWindow(window.DocumentArea()->subWindowList().front());
    ASSERT_NE(window.DocumentArea()->activeSubWindow(), nullptr);
    window.UpdateUINow();
    TCommandBarBand& band = *window.Band();
    ASSERT_TRUE(band.VisibleMask() >> kDocumentBarBar & 1u);
    band.BringIntoView(band.Bar(kDocumentBarBar));
    band.LayoutCommandBars(false);
    window.UpdateUINow();
    TDocBar* embedded = window.EmbeddedDocumentBar();
    ASSERT_NE(embedded, nullptr);
    EXPECT_TRUE(embedded->isVisible());
    EXPECT_EQ(embedded->parentWidget(), &band.Bar(kDocumentBarBar));
    const TDocBarLayout& shown = embedded->CurrentLayout();
    EXPECT_EQ(shown.first, 0);
    EXPECT_EQ(shown.visible, 2) << "two 120-pixel buttons in the slot";
    const TDocBar& below = *window.DocumentBarWidget();
    EXPECT_TRUE(below.IsOverflow());
    EXPECT_TRUE(below.isVisible());
    EXPECT_EQ(below.CurrentLayout().first, 2);
    EXPECT_EQ(below.CurrentLayout().visible, 2);
    EXPECT_EQ(below.CurrentLayout().perRow, shown.perRow) << "as many per row as in the slot";
    EXPECT_FALSE(below.ShowsMore());
    EXPECT_LE(band.mapTo(&window, QPoint(0, band.height())).y(),
              below.mapTo(&window, QPoint(0, 0)).y())
        << "below the band";
    // A click on an embedded button brings its document to the front.
    QTest::mouseClick(embedded, Qt::LeftButton, {}, embedded->ButtonRect(1).center());
    EXPECT_EQ(DocDispatcher().ActiveDocument(), DocDispatcher().Documents()[1].get());
    window.UpdateUINow();
    for (const int scale : {1, 2}) {
      QImage image(band.size() * scale, QImage::Format_RGB32);
      image.setDevicePixelRatio(scale);
      band.render(&image);
      const std::string name = std::string("docbar_embedded") + (scale == 2 ? "@2x" : "");
      EXPECT_TRUE(painttest::MatchesGoldenIn(painttest::GoldenFolderBeside(__FILE__), image,
                                             name.c_str()));
    }
    // A drag along the embedded bar reorders the documents; the bar below
    // follows at the next update.
    const QPoint from = embedded->ButtonRect(0).center();
    const QPoint to = embedded->ButtonRect(1).center() + QPoint(embedded->ButtonRect(1).width() / 3, 0);
    QTest::mousePress(embedded, Qt::LeftButton, {}, from);
    QTest::mouseMove(embedded, from + QPoint(20, 0));
    QTest::mouseMove(embedded, to);
    QTest::mouseRelease(embedded, Qt::LeftButton, {}, to);
    EXPECT_EQ(Open(), "bdac");
    window.UpdateUINow();
    EXPECT_EQ(below.DocumentAt(2), DocDispatcher().Documents()[2].get());
    // Placed at an edge again, the band's slot no longer holds it.
    GetConfigMan().Options().view.documentBar = {1, 2, 1, 0};
    window.UpdateUINow();
    EXPECT_FALSE(embedded->isVisible());
    EXPECT_FALSE(window.DocumentBarWidget()->IsOverflow());
    ResetDocDispatcher();
    SetWindowFactory(std::move(savedFactory));
  }
  ActiveToolbarSettings().commandRows = savedRows;
  SetStartingUp(startingUp);
  toolbars = savedToolbars;
}

TEST_F(DocumentBarTest, MoreOnTheBarBelowTheBandActivatesADocumentThatHasNoButton) {
  testing::TScriptedUserInterfaceScope ui;
  InstallWindowCommands();
  QMdiArea area;
  area.show();
  area.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
  auto savedFactory = SetWindowFactory(MakeDocFormFactory(&area));
  for (int i = 0; i < 12; ++i) paths_.push_back(Rtf("more" + std::to_string(i) + ".rtf", "text"));
  OpenAll();
  GetConfigMan().Options().view.documentBar = {1, 0, 1, 0};
  TDocBar embedded;
  embedded.resize(120, 36);
  embedded.Rebuild();
  embedded.SetActiveDoc(DocDispatcher().ActiveDocument(), false);
  TDocBar below;
  below.resize(120, 400);
  below.SetOverflowOf(&embedded);
  below.Rebuild();
  ASSERT_EQ(embedded.CurrentLayout().visible, 1);
  const int last = below.CurrentLayout().first + below.CurrentLayout().visible;
  ASSERT_LT(last, below.ButtonCount()) << "documents remain for More";
  ASSERT_TRUE(below.ShowsMore());
  EXPECT_EQ(below.height(), 400);
  TDoc* chosen = DocDispatcher().Documents()[static_cast<std::size_t>(last)].get();
  ui->listChoices = {last};
  QTest::mouseClick(&below, Qt::LeftButton, {}, below.MoreRect().center());
  EXPECT_EQ(ui->listPresets, std::vector<int>{0}) << "the list of documents, the active one chosen";
  ASSERT_NE(DocFormOf(*chosen), nullptr);
  EXPECT_EQ(area.activeSubWindow(), DocFormOf(*chosen)->SubWindow()) << "its window came to the front";
  ResetDocDispatcher();
  SetWindowFactory(std::move(savedFactory));
}

// The bar as each placement draws it: the active button pressed, a
// modified document red, a read-only one in its checkered square, a
// selected one framed, and the close button over the hovered one.
TEST_F(DocumentBarTest, EachPlacementPaintsItsButtons) {
  DocDispatcher().Documents()[1]->Modified = true;
  DocDispatcher().Documents()[2]->SetFlag(kFlagOpenedReadOnly, true);
  DocDispatcher().SelectedDocuments() = {DocDispatcher().Documents()[0].get(),
                                         DocDispatcher().Documents()[3].get()};
  struct TCase {
    const char* name;
    std::uint8_t placement;
    std::uint32_t flags;
    std::uint8_t rows;
    QSize size;
  } const cases[] = {
      {"docbar_bottom", 2, 0, 1, {420, 31}},
      {"docbar_top_two_rows_centred", 1, kDocBarCentred, 2, {420, 57}},
      {"docbar_left_rotated", 3, 0, 1, {31, 360}},
      {"docbar_right_flat", 4, kDocBarHorizontalButtons, 1, {120, 150}},
      {"docbar_bottom_crowded", 2, kDocBarExtensions, 1, {240, 31}},
  };
  for (const TCase& test : cases) {
    GetConfigMan().Options().view.documentBar = {1, test.placement, test.rows, 0};
    GetConfigMan().Options().view.flags = static_cast<std::int32_t>(test.flags);
    TDocBar bar;
    bar.resize(test.size);
    bar.Rebuild();
    bar.SetActiveDoc(DocDispatcher().Documents()[0].get(), false);
    bar.show();
    QTest::mouseMove(&bar, bar.ButtonRect(1).center());
    EXPECT_FALSE(bar.CloseButtonRect().isEmpty()) << test.name;
    for (const int scale : {1, 2}) {
      QImage image(test.size * scale, QImage::Format_RGB32);
      image.setDevicePixelRatio(scale);
      bar.render(&image);
      const std::string name = std::string(test.name) + (scale == 2 ? "@2x" : "");
      EXPECT_TRUE(painttest::MatchesGoldenIn(painttest::GoldenFolderBeside(__FILE__), image,
                                             name.c_str()));
    }
  }
}

}  // namespace
}  // namespace qm
