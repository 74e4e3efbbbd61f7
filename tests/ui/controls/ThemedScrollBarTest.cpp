// The themed scroll bar: the rounded multiply-divide it lays out with, the
// layout of its parts as a table (length, parts, range, page, position),
// paging on the track driven tick by tick until the thumb passes the
// pointer, the dragged thumb, the extra buttons, and golden pictures of its
// states at scale 1 and 2 in a light and a dark colour mode.
#include "ui/controls/ThemedScrollBar.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ColorModes.h"
#include "platform/gui/GuiPaintSupport.h"
#include "support/ScriptedCommandContext.h"
#include "support/TestServices.h"
#include "ui/UiTestSupport.h"
#include "ui/toolbars/InterfaceColours.h"
#include "ui/toolbars/ToolbarGlyphs.h"

namespace qm {
namespace {

// Checks the scroll bar from its arithmetic up to its pixels. The layout tests call
// LayOutScrollBar without a widget, so a wrong rectangle shows there as plain numbers. The fixture
// after them drives a real vertical bar with synthetic mouse events and collects its callbacks as
// text in events_, which lets a test check both which reports came and in what order. The picture
// test paints bars that are never shown onto an image, after the interface colour and the toolbar
// images have been set for the scale and mode in hand.
TEST(ScrollMulDivTest, RoundsHalvesAwayFromZeroAndGivesMinusOneWithoutADivisor) {
  struct TCase {
    std::int32_t a, b, c, expected;
  };
  // 10 x 3 / 4 = 7.5 rounds to 8, and 66 x 25 / 100 = 16.5 gives 17, the thumb length in the first
  // layout case below. The last two rows tell product from result: 2000000000 x 2 is too big for
  // 32 bits but the quotient fits, while 2000000000 x 4 / 2 does not fit and gives -1.
  const TCase cases[] = {
      {10, 3, 4, 8},     {-10, 3, 4, -8},   {10, 3, -4, -8}, {7, 1, 2, 4},
      {66, 25, 100, 17}, {5, 5, 0, -1},     {0, 9, 0, -1},   {2000000000, 4, 2, -1},
      {2000000000, 2, 4, 1000000000},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(ScrollMulDiv(c.a, c.b, c.c), c.expected) << c.a << " x " << c.b << " / " << c.c;
}

// The shown parts as "part:start-end" along the bar, then the thumb's travel.
std::string LayoutText(const TScrollBarLayout& layout, bool vertical) {
  std::string text;
  for (int part = 0; part < kScrollBarPartCount; ++part) {
    if ((layout.shown & PartBit(part)) == 0) continue;
    const QRect& r = layout.rects[static_cast<std::size_t>(part)];
    const int start = vertical ? r.top() : r.left();
    // The end is one past the last pixel, so neighbouring parts share a number: 0:0-17 is followed
    // by 1:17-83.
    const int end = start + (vertical ? r.height() : r.width());
    text += std::to_string(part) + ":" + std::to_string(start) + "-" + std::to_string(end) + " ";
  }
  return text + "travel " + std::to_string(layout.thumbTravel);
}

// Two 17 long arrows leave a track of 66 on a bar of 100; a page of 25 in 100 makes the thumb 17
// and the travel 49. The thumb's offset is travel x position / (range less page): position 75 of
// 75 gives 49, so it starts at 17 + 49 = 66. On the bar of 200, 83 x 250 / 500 = 41.5 rounds to 42
// and the thumb starts at 59.
TEST(ScrollBarLayoutTest, PartsRangePageAndPositionGiveTheRectangles) {
  // Arrows and all three extra buttons need 85, so a bar of 73 drops the browse button and keeps a
  // track of 5, which the thumb fills. At 54 even two extras would need 68 with the arrows, so
  // none is shown, while the filler still leaves 3 for the track.
  constexpr std::uint8_t kAll = kArrowParts | kBrowseParts;
  struct TCase {
    const char* name;
    int length;
    std::uint8_t parts;
    TScrollRange range;  // min, max, page, position
    const char* expected;
  };
  // Buttons are 17 long throughout.
  const TCase cases[] = {
      {"thumb at the start", 100, kArrowParts, {0, 100, 25, 0},
       "0:0-17 1:17-83 2:17-34 3:83-100 travel 49"},
      {"thumb at the last position", 100, kArrowParts, {0, 100, 25, 75},
       "0:0-17 1:17-83 2:66-83 3:83-100 travel 49"},
      {"a proportional thumb", 200, kArrowParts, {0, 1000, 500, 250},
       "0:0-17 1:17-183 2:59-142 3:183-200 travel 83"},
      // No travel: the multiply-divide gives -1 and the thumb starts at the
      // track's start, a pixel short of the track's end.
      {"page as long as the range", 100, kArrowParts, {0, 50, 50, 0},
       "0:0-17 1:17-83 2:17-82 3:83-100 travel 0"},
      {"max equal to min", 100, kArrowParts, {7, 7, 0, 7},
       "0:0-17 1:17-83 2:17-33 3:83-100 travel 49"},
      {"one arrow requested brings all four", 100, PartBit(kPartBack), {0, 100, 25, 0},
       "0:0-17 1:17-83 2:17-34 3:83-100 travel 49"},
      {"too short for a track", 30, kArrowParts, {0, 100, 25, 0}, "0:0-17 3:13-30 travel 0"},
      {"all three extra buttons", 200, kAll, {0, 100, 25, 0},
       "0:0-17 1:17-132 2:17-46 3:132-149 4:149-166 5:166-183 6:183-200 travel 86"},
      {"room for two extra buttons: previous and next", 73, kAll, {0, 100, 25, 0},
       "0:0-17 1:17-22 2:17-22 3:22-39 4:39-56 6:56-73 travel 0"},
      {"room for fewer than two: none, the filler fits", 54, kAll | PartBit(kPartFiller),
       {0, 100, 25, 0}, "0:0-17 1:17-20 2:17-20 3:20-37 7:37-54 travel 0"},
      {"filler in the corner after the buttons", 200, kAll | PartBit(kPartFiller),
       {0, 100, 25, 0},
       "0:0-17 1:17-115 2:17-42 3:115-132 4:132-149 5:149-166 6:166-183 7:183-200 travel 73"},
      {"buttons without arrows, each while it fits", 40,
       PartBit(kPartNext) | PartBit(kPartPrevious), {0, 100, 25, 0}, "4:6-23 6:23-40 travel 0"},
      {"range put in order first", 100, kArrowParts, {50, 10, 90, -5},
       "0:0-17 1:17-83 2:17-33 3:83-100 travel 49"},
  };
  for (const TCase& c : cases) {
    // The layout puts the range in order in place, so it gets a copy and the table stays const.
    TScrollRange range = c.range;
    EXPECT_EQ(LayoutText(LayOutScrollBar(range, c.parts, true, c.length, 17), true), c.expected)
        << c.name;
  }
}

// The same numbers as the vertical case with position 75: the thumb starts at 66, now along x, and
// the thickness of 17 becomes the height.
TEST(ScrollBarLayoutTest, AHorizontalBarLaysOutAlongItsWidth) {
  TScrollRange range{0, 100, 25, 75};
  const TScrollBarLayout layout = LayOutScrollBar(range, kArrowParts, false, 100, 17);
  EXPECT_EQ(layout.rects[kPartBack], QRect(0, 0, 17, 17));
  EXPECT_EQ(layout.rects[kPartThumb], QRect(66, 0, 17, 17));
  EXPECT_EQ(layout.rects[kPartForward], QRect(83, 0, 17, 17));
}

// The minimum wins over the other values: max rises from 10 to 50, the span is then zero so the
// page falls from 90 to 0, and the position moves from -5 to 50. The caller's own range is
// changed, not just the layout.
TEST(ScrollBarLayoutTest, LayingOutPutsTheRangeInOrder) {
  TScrollRange range{50, 10, 90, -5};
  LayOutScrollBar(range, kArrowParts, true, 100, 17);
  EXPECT_EQ(range.max, 50);
  EXPECT_EQ(range.pageSize, 0);
  EXPECT_EQ(range.position, 50);
}

// A vertical bar 300 long over 0 to 1000, with page and large change 100, whose last position is
// 901. Each callback appends one line to events_, so a comparison with a whole vector also proves
// that nothing else was reported.
class ThemedScrollBarTest : public ::testing::Test {
 protected:
  ThemedScrollBarTest() {
    bar_.resize(bar_.ButtonSize(), 300);
    bar_.SetRange(0, 1000);
    bar_.SetPageSize(100);
    bar_.SetLargeChange(100);
    bar_.SetSmallChange(10);
    bar_.Recalc();
    // The handlers are set after the range and page, so the setup itself leaves no entries in
    // events_.
    bar_.onChange = [this](TScrollBarEx& bar) { events_.push_back("change " + std::to_string(bar.Position())); };
    bar_.onTrack = [this](TScrollBarEx& bar) { events_.push_back("track " + std::to_string(bar.Position())); };
    bar_.onButtonClick = [this](TScrollBarEx&, int part) { events_.push_back("button " + std::to_string(part)); };
    bar_.onEndScroll = [this](TScrollBarEx&) { events_.push_back("end"); };
    bar_.show();
    // An EXPECT because ASSERT returns from the function, which a constructor does not allow.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&bar_));
  }

  QPoint Middle(int part) const { return bar_.PartRect(part).center(); }

  TScrollBarEx bar_{true};
  std::vector<std::string> events_;
};

// Page 100 gives 1000 - 100 + 1 = 901. Page 1 gives 1000 - 1 + 1 = 1000, the same as no page at
// all.
TEST_F(ThemedScrollBarTest, SetPositionClampsToTheLastPageAndReportsOnlyChanges) {
  struct TCase {
    std::int32_t page, wanted, expected;
  };
  // The last position is max less page plus one; without a page, max.
  const TCase cases[] = {{100, 5000, 901}, {100, -3, 0}, {0, 5000, 1000}, {1, 5000, 1000}};
  for (const TCase& c : cases) {
    bar_.SetPageSize(c.page);
    bar_.SetPosition(c.wanted);
    EXPECT_EQ(bar_.Position(), c.expected) << "page " << c.page << ", asked " << c.wanted;
  }
  // The moves in the loop have filled the log, so it is emptied before the call that must stay
  // silent.
  events_.clear();
  bar_.SetPosition(bar_.Position());
  EXPECT_TRUE(events_.empty()) << "an unchanged position was reported";
}

// The test calls RepeatTick itself instead of waiting for a timer, so the number of steps does not
// depend on the machine's speed. The press counts as the first tick, which is why the delay loop
// starts at 2 and must leave the position at 100.
TEST_F(ThemedScrollBarTest, HoldingTheTrackPagesTowardThePointerUntilTheThumbPassesIt) {
  const QRect track = bar_.PartRect(kPartTrack);
  // Forty pixels short of the track's end, so that the thumb can reach the pointer before the last
  // position; otherwise stopping at the pointer and stopping at the end would look alike.
  const QPoint pointer(track.center().x(), track.bottom() - 40);
  QTest::mousePress(&bar_, Qt::LeftButton, {}, pointer);
  EXPECT_EQ(bar_.Position(), 100) << "the press pages at once";
  EXPECT_EQ(bar_.PressedPart(), kPartTrack);
  // Half a second passes before the repeat starts.
  for (int tick = 2; tick <= TScrollBarEx::kRepeatDelayTicks; ++tick) bar_.RepeatTick();
  EXPECT_EQ(bar_.Position(), 100);
  std::vector<std::int32_t> positions;
  for (int tick = 0; tick < 30; ++tick) {
    bar_.RepeatTick();
    // Ticks that do not move the bar are left out, so the list holds just the distinct stops,
    // whatever the number of ticks between two steps.
    if (positions.empty() || positions.back() != bar_.Position()) positions.push_back(bar_.Position());
  }
  EXPECT_EQ(bar_.PartAt(pointer), kPartThumb) << "the paging passed the pointer";
  EXPECT_LT(bar_.Position(), 901) << "the paging went on to the end";
  // With n stops the distance is 100 x (n - 1), so the repeat moves by the large change and is not
  // cut short by the clamp at 901.
  EXPECT_EQ(positions.back() - positions.front(), 100 * static_cast<int>(positions.size() - 1));
  QTest::mouseRelease(&bar_, Qt::LeftButton, {}, pointer);
  EXPECT_EQ(bar_.RepeatTicks(), 0);
  EXPECT_EQ(events_.back(), "end");
  const std::int32_t stopped = bar_.Position();
  bar_.RepeatTick();
  EXPECT_EQ(bar_.Position(), stopped) << "a tick after the release stepped";
}

TEST_F(ThemedScrollBarTest, TheDraggedThumbTracksToTheLastPositionAndEndsOnRelease) {
  const QPoint grip = Middle(kPartThumb);
  QTest::mousePress(&bar_, Qt::LeftButton, {}, grip);
  // Taking hold of the thumb already reports a track at the unchanged position, without a change.
  ASSERT_EQ(events_, std::vector<std::string>{"track 0"});
  // The pointer goes 200 beyond the bar's lower edge, so the position has to be clamped rather
  // than follow it.
  QTest::mouseMove(&bar_, QPoint(grip.x(), bar_.height() + 200));
  EXPECT_EQ(bar_.Position(), 901);
  // QRect::bottom() is the last pixel inside, hence the + 1 to meet the top of the forward arrow.
  EXPECT_EQ(bar_.PartRect(kPartThumb).bottom() + 1, bar_.PartRect(kPartForward).top());
  QTest::mouseRelease(&bar_, Qt::LeftButton, {}, QPoint(grip.x(), bar_.height() + 200));
  // One move gives the change first and then the track. The release adds the end and no second
  // report of the position.
  EXPECT_EQ(events_, (std::vector<std::string>{"track 0", "change 901", "track 901", "end"}));
  EXPECT_EQ(bar_.PressedPart(), kPartNone);
}

// The number in "button 6" is the value of kPartNext. The end of scrolling is reported after a
// click and also after a press that was let go elsewhere.
TEST_F(ThemedScrollBarTest, AnExtraButtonClicksOnlyWhenReleasedOverIt) {
  bar_.SetRequestedParts(kArrowParts | kBrowseParts);
  QTest::mouseClick(&bar_, Qt::LeftButton, {}, Middle(kPartNext));
  EXPECT_EQ(events_, (std::vector<std::string>{"button 6", "end"}));
  events_.clear();
  QTest::mousePress(&bar_, Qt::LeftButton, {}, Middle(kPartPrevious));
  EXPECT_EQ(bar_.PressedPart(), kPartPrevious);
  QTest::mouseMove(&bar_, Middle(kPartBrowse));
  EXPECT_EQ(bar_.HotPart(), kPartNone) << "another part turned hot while one is held";
  QTest::mouseRelease(&bar_, Qt::LeftButton, {}, Middle(kPartBrowse));
  EXPECT_EQ(events_, std::vector<std::string>{"end"});
  EXPECT_EQ(bar_.Position(), 0) << "a button moved the bar";

  QTest::mouseMove(&bar_, Middle(kPartBrowse));
  EXPECT_EQ(bar_.HotPart(), kPartBrowse);
  // The leave event is sent by hand, so the test need not move the pointer out of the window.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&bar_, &leave);
  EXPECT_EQ(bar_.HotPart(), kPartNone);
}

// ---- Pictures ----

class ThemedScrollBarPicturesTest : public testing::TWithTestServices, public ::testing::Test {
 protected:
  // The services base class and context_ are both constructed before this body runs, so
  // InitCommandBars finds them in place.
  ThemedScrollBarPicturesTest() { InitCommandBars(96); }

  // Changes the colour alone and keeps the rest of the current mode. The mode is activated first
  // and the images are prepared after it, so they are made under the new colour and for the scale
  // asked for.
  void UseInterfaceColour(TColor colour, double ratio) {
    TColorMode mode = CurrentColorMode();
    mode.color = colour;
    ActivateColorMode(mode);
    PrepareToolbarImages(false, TToolbarButtonSize::kNormal, ratio);
  }

  testing::TScriptedCommandContextScope context_;
};

// Side by side: a vertical bar with its extra buttons at rest, the same with
// the thumb hot, with the next button pressed, with the down arrow pressed,
// and a horizontal bar below.
QImage ScrollBarsPicture(double ratio) {
  constexpr int kBars = 4;
  constexpr int kLength = 190;
  TScrollBarEx probe(true);
  const int h = probe.ButtonSize();
  const int gap = 6;
  // Four bars with a gap on either side, and three gaps down: above, between and below. With a
  // button size of 17 this is 98 by 225, or 196 by 450 pixels at scale 2.
  const QSize size(kBars * (h + gap) + gap, kLength + h + 3 * gap);
  QImage picture(size * ratio, QImage::Format_RGB32);
  // With the ratio set the painter works in logical units, so the offsets below serve both scales
  // unchanged.
  picture.setDevicePixelRatio(ratio);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  std::vector<std::unique_ptr<TScrollBarEx>> bars;
  for (int i = 0; i < kBars; ++i) {
    auto bar = std::make_unique<TScrollBarEx>(true);
    bar->resize(h, kLength);
    bar->SetRange(0, 100);
    bar->SetPageSize(30);
    // Positions 0, 20, 40 and 60 all lie below the last one, 100 - 30 + 1 = 71, so none is clamped
    // and the four thumbs stand at different places.
    bar->SetPosition(i * 20);
    bar->SetRequestedParts(kArrowParts | kBrowseParts | PartBit(kPartFiller));
    bars.push_back(std::move(bar));
  }
  // The hot thumb as the mouse makes it; pressed buttons as they are shown.
  const QPointF over = bars[1]->PartRect(kPartThumb).center();
  // No button is held, so the bar takes this as hovering and not as a drag. sendEvent delivers at
  // once, before the bars are drawn.
  QMouseEvent move(QEvent::MouseMove, over, over, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(bars[1].get(), &move);
  bars[2]->SetPressedPart(kPartNext);
  bars[3]->SetPressedPart(kPartForward);
  for (int i = 0; i < kBars; ++i) bars[static_cast<std::size_t>(i)]->DrawParts(painter, gap + i * (h + gap), gap);
  TScrollBarEx horizontal(false);
  horizontal.resize(size.width() - 2 * gap, h);
  horizontal.SetRange(0, 100);
  horizontal.SetPageSize(50);
  // Position 25 is half of the 50 that range less page leaves, so the thumb stands in the middle
  // of its track.
  horizontal.SetPosition(25);
  horizontal.DrawParts(painter, gap, kLength + 2 * gap);
  // Ended before the return, so that no painter is still active on the image when it is handed
  // over.
  painter.end();
  return picture;
}

// Four pictures, named from "scroll-bars-light-x1" to "scroll-bars-dark-x2"; the ratio prints
// without decimals.
TEST_F(ThemedScrollBarPicturesTest, BarStatesMatchTheirGoldenPictures) {
  for (const double ratio : {1.0, 2.0}) {
    for (const bool dark : {false, true}) {
      UseInterfaceColour(dark ? 0x202020 : 0xFFFFFF, ratio);
      // If the colour did not switch the mode, the picture would be compared with the wrong golden
      // file, so the test stops here.
      ASSERT_EQ(InterfaceColors().dark, dark);
      const QImage picture = ScrollBarsPicture(ratio);
      const QString name =
          QString("scroll-bars-%1-x%2").arg(dark ? "dark" : "light").arg(ratio);
      // Saved before the comparison, so a picture that does not match can still be looked at.
      uitest::SaveForLooking(QPixmap::fromImage(picture), name);
      EXPECT_TRUE(painttest::MatchesGoldenIn(painttest::GoldenFolderBeside(__FILE__), picture,
                                             name.toUtf8().constData()));
    }
  }
}

}  // namespace
}  // namespace qm
