// Customising a toolbar with the mouse, on a fixture bar of two separators:
// where a point drops, what a drag along, onto or off the bar makes of its
// list (and what it refuses), the width a dropped box needs, the rows an edge
// drag at the side stores, the stored set after the edits, and the mark,
// borders and resize line as pictures.
#include "ui/toolbars/ToolbarCustomizeDrag.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/settings/ConfigMan.h"
#include "support/ScriptedCommandContext.h"
#include "support/TestServices.h"
#include "ui/UiTestSupport.h"
#include "ui/commands/ToolbarSets.h"
#include "ui/input/HotKeys.h"
#include "ui/toolbars/CommandBar.h"
#include "ui/toolbars/ToolbarGlyphs.h"

namespace qm {

[[maybe_unused]] static void PrintTo(const TDropTarget& target, std::ostream* out) {
  *out << "index " << target.index << " mark " << target.mark.x() << "," << target.mark.y();
}

namespace {

constexpr int kBar = 7;
using TList = std::vector<std::int32_t>;

// Bold, separator, Italic, separator, New (with its arrow part), Undo. With
// normal buttons (B 32, M 4, A 13) they stand at x 5, 41, 58, 94, 111 (arrow
// 143), 160; the row spans y 4 to 36.
const TList kFixture = {12120, 150100, 12140, 150100, 100, 3840};

class TFakeCustomizing : public IToolbarCustomizing {
 public:
  int selected = kBar;
  const TCommandBar* available = nullptr;
  std::vector<std::string> calls;
  int SelectedBar() const override { return selected; }
  const TCommandBar* AvailableCommands() const override { return available; }
  void SetBarWidth(int bar, std::int32_t rows) override {
    calls.push_back("rows " + std::to_string(bar) + " " + std::to_string(rows));
  }
  void ResetBarWidth(int bar) override { calls.push_back("reset " + std::to_string(bar)); }
  void ChangePending() override { calls.push_back("pending"); }
  void SelectBarPending(int bar) override { calls.push_back("select " + std::to_string(bar)); }
  bool ApplyPendingChanges() override { return false; }
};

class ToolbarCustomizeDragTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  ToolbarCustomizeDragTest() {
    InitHotKeyManager();
    InitCommandBars(96);
    Settings().buttonSize = kButtonsNormal;
    Settings().compactButtonSpacing = false;
    Settings().userLists[kBar] = kFixture;
    context_->customizingToolbars = true;
    InstallToolbarCustomizing(&mode_);
    host_.setGeometry(40, 40, 500, 220);
    bar_ = new TCommandBar(&host_);
    bar_->customizable = true;
    bar_->move(20, 20);
    available_.setGeometry(40, 400, 400, 40);
    mode_.available = &available_;
    BuildCommandBar(available_, TList{12170, 150100, 212100}, 0, kBuildPlainList, 40,
                    kUnlimitedRows, 400);
    Rebuild();
    host_.show();
    available_.show();
  }
  ~ToolbarCustomizeDragTest() override { InstallToolbarCustomizing(nullptr); }

  static TToolbarSettings& Settings() { return ActiveToolbarSettings(); }
  TList List() const { return *Settings().userLists[kBar]; }
  void Rebuild(std::int32_t width = 400, std::int32_t rows = 1) {
    BuildCommandBar(*bar_, Settings().Buttons(kBar), 0, 0, kBar, rows, width);
  }

  // A press at a point of the source, a move to the target (in the bar's
  // coordinates) and the release there; `look` sees the drag before the
  // release.
  template <class Look>
  void Drag(QWidget& source, QPoint from, QPoint to, Look look) {
    QTest::mousePress(&source, Qt::LeftButton, {}, from);
    ASSERT_TRUE(BarDragActive());
    QTest::mouseMove(bar_, to);
    look();
    QTest::mouseRelease(bar_, Qt::LeftButton, {}, to);
    EXPECT_FALSE(BarDragActive());
  }

  testing::TScriptedCommandContextScope context_;
  TFakeCustomizing mode_;
  QWidget host_;
  TCommandBar* bar_ = nullptr;  // owned by host_
  TCommandBar available_;
};

TEST_F(ToolbarCustomizeDragTest, PointGivesDropIndexAndMark) {
  struct TCase {
    const char* what;
    QPoint at;
    TDropTarget target;
  };
  const TCase cases[] = {
      {"left half of Bold", {10, 20}, {0, {3, 4}}},
      {"right half of Bold: before the separator", {30, 20}, {1, {39, 4}}},
      {"the gap goes to the nearer edge", {39, 20}, {1, {39, 4}}},
      {"left half of the second separator", {100, 20}, {3, {92, 4}}},
      {"an arrow part belongs to its button", {150, 20}, {5, {158, 4}}},
      {"past the last icon: the end", {300, 20}, {kDropAtEnd, {194, 4}}},
      {"below the row: still the row", {300, 39}, {kDropAtEnd, {194, 4}}},
      {"left of the bar", {-1, 20}, {}},
      {"under the bar", {10, 40}, {}},
  };
  for (const TCase& c : cases) EXPECT_EQ(DropTargetAt(*bar_, c.at), c.target) << c.what;

  // Past the last visible icon of a bar whose extension holds the rest: the
  // place of the first hidden command (the second separator, index 3).
  bar_->expandable = true;
  Rebuild(100);
  ASSERT_EQ(bar_->ExtensionBar()->Items().size(), 4u);
  EXPECT_EQ(DropTargetAt(*bar_, {95, 20}), (TDropTarget{3, {92, 4}}));
}

// Source and target as list indexes and points; a drop right beside itself
// is refused, and only a release off the bar takes an icon away: the one
// dragged, though another item has the same number.
TEST_F(ToolbarCustomizeDragTest, DraggingAlongAndOffTheBar) {
  struct TCase {
    const char* what;
    QPoint from, to;
    int cursor;
    TList list;
  };
  const TCase cases[] = {
      {"Italic to the front",
       {74, 20},
       {10, 20},
       kCursorDropHere,
       {12140, 12120, 150100, 150100, 100, 3840}},
      {"Bold to the end",
       {20, 20},
       {300, 20},
       kCursorDropHere,
       {150100, 12140, 150100, 100, 3840, 12120}},
      {"New by its arrow part, behind Undo",
       {150, 20},
       {190, 20},
       kCursorDropHere,
       {12120, 150100, 12140, 150100, 3840, 100}},
      {"Italic on its own left edge", {74, 20}, {60, 20}, kCursorNoDrop, kFixture},
      {"Italic on its own right edge", {74, 20}, {88, 20}, kCursorNoDrop, kFixture},
      {"Undo past the end: right after itself", {176, 20}, {300, 20}, kCursorNoDrop, kFixture},
      {"the second separator off the bar",
       {100, 20},
       {200, 150},
       kCursorDropRemoves,
       {12120, 150100, 12140, 100, 3840}},
  };
  for (const TCase& c : cases) {
    Settings().userLists[kBar] = kFixture;
    Rebuild();
    mode_.calls.clear();
    Drag(*bar_, c.from, c.to, [&] {
      EXPECT_EQ(BarDragCursor(), c.cursor) << c.what;
      EXPECT_EQ(BarDropMark(*bar_).isEmpty(), c.cursor != kCursorDropHere) << c.what;
      const TCommandBarButton* source = bar_->ButtonAt(c.from);
      EXPECT_EQ(source->state, 1) << c.what << ": the source shows pressed";
    });
    EXPECT_EQ(List(), c.list) << c.what;
    EXPECT_EQ(mode_.calls,
              c.list == kFixture ? std::vector<std::string>{} : std::vector<std::string>{"pending"})
        << c.what;
    EXPECT_EQ(bar_->ButtonAt(c.from)->state, 0) << c.what;
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr) << c.what;
  }

  // Esc ends a drag off the bar without taking anything away.
  Settings().userLists[kBar] = kFixture;
  Rebuild();
  mode_.calls.clear();
  QTest::mousePress(bar_, Qt::LeftButton, {}, {100, 20});
  QTest::mouseMove(bar_, {200, 150});
  QTest::keyClick(&host_, Qt::Key_Escape);
  EXPECT_FALSE(BarDragActive());
  QTest::mouseRelease(bar_, Qt::LeftButton, {}, {200, 150});
  EXPECT_EQ(List(), kFixture);
  EXPECT_TRUE(mode_.calls.empty());

  // Another bar than the customised one drags nothing: a click selects it.
  mode_.selected = 3;
  QTest::mousePress(bar_, Qt::LeftButton, {}, {20, 20});
  EXPECT_FALSE(BarDragActive());
  QTest::mouseRelease(bar_, Qt::LeftButton, {}, {20, 20});
  EXPECT_EQ(context_->barsSelected, std::vector<int>{kBar});
}

// The extension is part of its bar: its icons move onto the bar, and an
// icon is kept when released over the bar it extends, removed off both.
TEST_F(ToolbarCustomizeDragTest, TheExtensionCountsAsItsBar) {
  struct TCase {
    const char* what;
    QPoint from, to;  // in the extension; in the bar
    int cursor;
    TList list;
  };
  const TCase cases[] = {
      {"Undo from the extension to the front", {21, 52}, {10, 20}, kCursorDropHere,
       {3840, 12120, 150100, 12140, 150100, 100}},
      {"the hidden separator at the bar's end: beside itself", {11, 20}, {88, 20},
       kCursorNoDrop, kFixture},
      {"the hidden separator off both", {11, 20}, {200, 150}, kCursorDropRemoves,
       {12120, 150100, 12140, 100, 3840}},
  };
  bar_->expandable = true;
  for (const TCase& c : cases) {
    Settings().userLists[kBar] = kFixture;
    Rebuild(100);
    TCommandBar& extension = *bar_->ExtensionBar();
    extension.move(560, 40);
    extension.show();
    Drag(extension, c.from, c.to, [&] { EXPECT_EQ(BarDragCursor(), c.cursor) << c.what; });
    EXPECT_EQ(List(), c.list) << c.what;
  }
}

// Commands come from the dialog's list: inserted where dropped, before the
// first hidden one past the visible end, nothing when dropped elsewhere; a
// box the bar's width cannot hold widens the stored width.
TEST_F(ToolbarCustomizeDragTest, DroppingFromTheAvailableCommands) {
  const QPoint heading = available_.Items()[0].button->bounds.center();
  Drag(available_, heading, {10, 20}, [&] { EXPECT_EQ(BarDragCursor(), kCursorDropHere); });
  EXPECT_EQ(List(), (TList{12170, 12120, 150100, 12140, 150100, 100, 3840}));
  EXPECT_EQ(mode_.calls, std::vector<std::string>{"pending"});

  Settings().userLists[kBar] = kFixture;
  bar_->expandable = true;
  Rebuild(100);
  Drag(available_, heading, {95, 20}, [] {});
  EXPECT_EQ(List(), (TList{12120, 150100, 12140, 12170, 150100, 100, 3840}));

  // Off every bar the list's command shows no-drop and adds nothing.
  Settings().userLists[kBar] = kFixture;
  Drag(available_, heading, {200, 150}, [] { EXPECT_EQ(BarDragCursor(), kCursorNoDrop); });
  EXPECT_EQ(List(), kFixture);
  EXPECT_EQ(available_.Items().size(), 3u) << "the list loses nothing";

  TCommandBarComboBox* fontBox = available_.Items()[2].box;
  ASSERT_NE(fontBox, nullptr);
  for (const std::int32_t stored : {60, 400}) {
    Settings().userLists[kBar] = kFixture;
    Settings().userWidths[kBar] = stored;
    bar_->expandable = false;
    Rebuild();
    QTest::mousePress(fontBox, Qt::LeftButton, {}, fontBox->rect().center());
    ASSERT_TRUE(BarDragActive()) << "a press on a box drags it";
    EXPECT_EQ(fontBox->palette().color(QPalette::Base),
              fontBox->palette().color(QPalette::Highlight));
    QTest::mouseMove(bar_, {300, 20});
    QTest::mouseRelease(bar_, Qt::LeftButton, {}, {300, 20});
    EXPECT_EQ(List().back(), 212100);
    const std::int32_t needed = DefaultToolbarWidth(Settings(), kBar, ToolbarScreen());
    ASSERT_GT(needed, 60);
    EXPECT_EQ(Settings().userWidths[kBar], std::max(stored, needed)) << stored;
  }
  EXPECT_TRUE(Settings().changed);
}

// The edited set is what "Toolbars" keeps and gives back.
TEST_F(ToolbarCustomizeDragTest, EditsRoundTripThroughTheStoredSet) {
  Settings().userLists[kBar].reset();
  Settings().changed = false;
  // The first edit starts from the built-in contents (none for Custom 1).
  EXPECT_FALSE(RemoveBarItem(Settings(), kBar, 12120, 0));
  DropCommandOnBar(Settings(), kBar, 12120, kDropAtEnd);
  DropCommandOnBar(Settings(), kBar, 150100, kDropAtEnd);
  DropCommandOnBar(Settings(), kBar, 212100, 0);
  ASSERT_TRUE(MoveBarItem(Settings(), kBar, 150100, 2, 0));
  const TToolbarSettings edited = Settings();
  EXPECT_EQ(*edited.userLists[kBar], (TList{150100, 212100, 12120}));
  EXPECT_TRUE(edited.changed);
  TGeneralOptions options;
  SaveToolbarSets(options);
  EXPECT_FALSE(options.toolbars.empty());
  LoadToolbarSets(options);
  EXPECT_EQ(ActiveToolbarSettings().userLists[kBar], edited.userLists[kBar]);
  EXPECT_EQ(ActiveToolbarSettings().userWidths, edited.userWidths);
  EXPECT_TRUE(ActiveToolbarSettings().changed);
}

class ToolbarRowsDragTest : public ToolbarCustomizeDragTest {
 protected:
  ToolbarRowsDragTest() {
    bar_->placement = TBarPlacement::kLeft;
    Rebuild(200, 2);
  }
  void Hover(QPoint at) {
    QMouseEvent move(QEvent::MouseMove, at, bar_->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(bar_, &move);
  }
  int Top() const { return bar_->mapToGlobal(QPoint(0, 0)).y(); }
};

// Two rows at the side: 78 pixels high, the strip at y 76 and 77. Moves
// round to the nearest row and never give fewer than one.
TEST_F(ToolbarRowsDragTest, BottomEdgeSetsTheRows) {
  ASSERT_EQ(bar_->height(), 78);
  Hover({50, 77});
  EXPECT_EQ(bar_->cursor().shape(), Qt::SizeVerCursor);
  Hover({50, 60});
  EXPECT_EQ(bar_->cursor().shape(), Qt::ArrowCursor);

  struct TCase {
    int moveBy;
    std::int32_t rows;
  };
  const TCase cases[] = {{0, 2}, {17, 2}, {19, 3}, {36, 3}, {72, 4}, {-36, 1}, {-300, 1}};
  for (const TCase& c : cases) {
    mode_.calls.clear();
    QTest::mousePress(bar_, Qt::LeftButton, {}, {50, 77});
    ASSERT_TRUE(bar_->resizing);
    QTest::mouseMove(bar_, {50, 77 + c.moveBy});
    // The line stays at the edge until the rows change, then stands 2 pixels
    // above the row boundary.
    EXPECT_EQ(BarResizeLine(*bar_), c.rows == 2 ? Top() + 76 : Top() + 4 + c.rows * 36 - 2)
        << c.moveBy;
    QTest::mouseRelease(bar_, Qt::LeftButton, {}, {50, 77 + c.moveBy});
    EXPECT_FALSE(bar_->resizing);
    EXPECT_EQ(mode_.calls, std::vector<std::string>{"rows 7 " + std::to_string(c.rows)})
        << c.moveBy;
  }

  // Esc drops the drag unstored; a double click forgets the bar's rows.
  mode_.calls.clear();
  QTest::mousePress(bar_, Qt::LeftButton, {}, {50, 77});
  QTest::mouseMove(bar_, {50, 150});
  QTest::keyClick(&host_, Qt::Key_Escape);
  EXPECT_FALSE(bar_->resizing);
  QTest::mouseRelease(bar_, Qt::LeftButton, {}, {50, 150});
  EXPECT_TRUE(mode_.calls.empty());
  QTest::mouseDClick(bar_, Qt::LeftButton, {}, {50, 77});
  QTest::mouseRelease(bar_, Qt::LeftButton, {}, {50, 77});
  EXPECT_EQ(mode_.calls, std::vector<std::string>{"reset 7"});

  // At the top the edge is no handle.
  bar_->placement = TBarPlacement::kTop;
  Rebuild(200, 2);
  QTest::mousePress(bar_, Qt::LeftButton, {}, {50, bar_->height() - 1});
  EXPECT_FALSE(bar_->resizing);
  QTest::mouseRelease(bar_, Qt::LeftButton, {}, {50, bar_->height() - 1});
}

// The customised bar's borders with the drop mark before Italic, and the
// resize line a row below a bar at the side, as the window shows them.
TEST_F(ToolbarRowsDragTest, OverlayPictures) {
  bar_->placement = TBarPlacement::kTop;
  Rebuild();
  QTest::mousePress(bar_, Qt::LeftButton, {}, {20, 20});
  QTest::mouseMove(bar_, {60, 20});
  const QImage marked = host_.grab().toImage();
  QTest::mouseRelease(bar_, Qt::LeftButton, {}, {60, 20});
  const QImage plain = host_.grab().toImage();
  uitest::SaveForLooking(QPixmap::fromImage(marked), "toolbar-drop-mark" + uitest::ScaleSuffix());
  const double ratio = marked.devicePixelRatio();
  const auto pixel = [ratio](const QImage& image, QPoint at) {
    return image.pixel(static_cast<int>(at.x() * ratio), static_cast<int>(at.y() * ratio));
  };
  const QPoint barAt = bar_->pos();
  // The mark inverts the ground at x 56 and 57, from y 4 for 32 pixels.
  for (const QPoint at : {QPoint(56, 4), QPoint(57, 35)}) {
    EXPECT_EQ(pixel(marked, barAt + at), pixel(plain, barAt + at) ^ 0x00FFFFFFu);
  }
  EXPECT_EQ(pixel(marked, barAt + QPoint(58, 20)), pixel(plain, barAt + QPoint(58, 20)));
  EXPECT_EQ(pixel(plain, barAt + QPoint(200, 0)), qRgb(0, 0, 255)) << "top border";
  EXPECT_EQ(pixel(plain, barAt + QPoint(399, 20)), qRgb(255, 0, 0)) << "right border resizes";

  bar_->placement = TBarPlacement::kLeft;
  Rebuild(200, 2);
  const QImage before = host_.grab().toImage();
  QTest::mousePress(bar_, Qt::LeftButton, {}, {50, 77});
  QTest::mouseMove(bar_, {50, 77 + 36});
  const QImage line = host_.grab().toImage();
  uitest::SaveForLooking(QPixmap::fromImage(line), "toolbar-rows-line" + uitest::ScaleSuffix());
  const QPoint lineAt = barAt + QPoint(100, 4 + 3 * 36 - 2);
  EXPECT_EQ(pixel(line, lineAt), pixel(before, lineAt) ^ 0x00FFFFFFu);
  EXPECT_EQ(pixel(line, barAt + QPoint(100, 77)), qRgb(255, 0, 0)) << "bottom border at the side";
  QTest::mouseRelease(bar_, Qt::LeftButton, {}, {50, 77 + 36});
  EXPECT_EQ(pixel(host_.grab().toImage(), lineAt), pixel(before, lineAt)) << "the line goes";
}

}  // namespace
}  // namespace qm
