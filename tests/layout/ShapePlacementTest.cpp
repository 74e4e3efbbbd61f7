// Floating shape placement: every alignment against every reference on
// even and odd pages with mirrored margins, drags stored back, the wrap
// rectangle by wrap type and side, and the wrap region of a polygon.
#include <gtest/gtest.h>

#include <cstring>

#include "core/Formats.h"
#include "layout/Pages.h"
#include "layout/ShapePlacement.h"

namespace qm {
namespace {

// Checks where floating shapes land and how much room they claim, in twips for placing and in
// window pixels for the last two tests. FrameOfPage and Position build the inputs: a page with
// mirrored margins, and an alignment with its reference on each axis. ApplyAlignment turns a
// stored rectangle into a placed one, and ApplyAnchorReference goes the other way after a drag.
// The wrap tests then start from placed rectangles and turn them into claimed areas.
constexpr std::int32_t kWidth = 2000;
constexpr std::int32_t kHeight = 1000;
const TShapeRect kStored{100, 50, 100 + kWidth, 50 + kHeight};

TPlacementFrame FrameOfPage(std::int32_t pageIndex) {
  TPageParams setup;
  std::memset(&setup, 0, sizeof setup);
  setup.pageWidth = 12240;
  setup.pageHeight = 15840;
  setup.leftMargin = 1800;
  setup.rightMargin = 1080;
  setup.mirrorMargins = 1;
  TPlacementFrame frame;
  frame.pageIndex = pageIndex;
  frame.pageWidth = setup.pageWidth;
  frame.pageHeight = setup.pageHeight;
  // Page 0 gets 1800 on the left and 1080 on the right, page 1 the reverse.
  std::tie(frame.leftMargin, frame.rightMargin) = SideMarginsOf(setup, pageIndex);
  frame.topMargin = frame.bottomMargin = 1440;
  // These differ from the plain 1440 so that the results tell them apart: the margin reference
  // starts at 1700, while the top margin area ends at 1440.
  frame.topWithHeader = 1700;
  frame.bottomWithFooter = 1900;
  frame.columnLeft = frame.leftMargin;  // one column at the margin
  frame.paragraphTop = 3000;
  frame.layoutWidth = 12240 - 1800 - 1080;
  // Indents count only for left and right alignment to the column: 1800 + 200 = 2000 and 11160 -
  // 300 - 2000 = 8860. The centre, 5480, lies between the unindented edges.
  frame.leftIndent = 200;
  frame.rightIndent = 300;
  return frame;
}

TShapeProps Position(std::int32_t posh, std::int32_t posrelh, std::int32_t posv,
                     std::int32_t posrelv) {
  TShapeProps props;
  props.Set(kPropPosH, posh);
  props.Set(kPropPosRelH, posrelh);
  props.Set(kPropPosV, posv);
  props.Set(kPropPosRelV, posrelv);
  return props;
}

TEST(ShapePlacementTest, HorizontalAlignmentAgainstEachReference) {
  // References: margin, page, left margin, right margin, column, character,
  // inside margin, outside margin. Rows: absolute, left, centre, right.
  const std::int32_t refs[] = {0, 1, 4, 5, 2, 3, 6, 7};
  // Centred between the margins is (1800 + 11160) / 2 - 1000 = 5480. The left margin area is
  // narrower than the shape, so centring there gives 900 - 1000 = -100: alignment does not hold a
  // shape inside the page. On page 0 the inside margin is the right one, from 12240 - 1080 =
  // 11160.
  const std::int32_t even[4][8] = {{1900, 100, 100, 11260, 1900, 1900, 11260, 100},
                                   {1800, 0, 0, 11160, 2000, 2000, 11160, 0},
                                   {5480, 5120, -100, 10700, 5480, 5480, 10700, -100},
                                   {9160, 10240, -200, 10240, 8860, 8860, 10240, -200}};
  const std::int32_t odd[4][8] = {{1180, 100, 100, 10540, 1180, 1180, 100, 10540},
                                  {1080, 0, 0, 10440, 1280, 1280, 0, 10440},
                                  {4760, 5120, -460, 10340, 4760, 4760, -460, 10340},
                                  {8440, 10240, -920, 10240, 8140, 8140, -920, 10240}};
  for (std::int32_t page : {0, 1}) {
    const TPlacementFrame frame = FrameOfPage(page);
    for (std::int32_t posh = 0; posh < 4; ++posh) {
      for (int r = 0; r < 8; ++r) {
        const TShapeRect placed = ApplyAlignment(kStored, Position(posh, refs[r], 0, 1), frame);
        const std::int32_t expected = page == 0 ? even[posh][r] : odd[posh][r];
        EXPECT_EQ(placed.left, expected)
            << "page " << page << " posh " << posh << " posrelh " << refs[r];
        EXPECT_EQ(placed.Width(), kWidth);
      }
    }
  }
}

TEST(ShapePlacementTest, VerticalAlignmentAgainstEachReference) {
  // References: margin, page, top margin, bottom margin, paragraph, line,
  // inside margin, outside margin.
  const std::int32_t refs[] = {0, 1, 4, 5, 2, 3, 6, 7};
  // Against the paragraph, top alignment keeps the stored offset, 3000 + 50, just as absolute
  // placing does; centre and bottom give 3000 - 500 and 3000 - 1000, measured from the paragraph's
  // top alone.
  const std::int32_t even[4][8] = {{1750, 50, 50, 14450, 3050, 3050, 50, 14450},
                                   {1700, 0, 0, 14400, 3050, 3050, 0, 14400},
                                   {7320, 7420, 220, 14620, 2500, 2500, 220, 14620},
                                   {12940, 14840, 440, 14840, 2000, 2000, 440, 14840}};
  for (std::int32_t page : {0, 1}) {
    const TPlacementFrame frame = FrameOfPage(page);
    for (std::int32_t posv = 0; posv < 4; ++posv) {
      for (int r = 0; r < 8; ++r) {
        // Inside and outside swap on odd pages; the others do not move.
        const int column = page == 1 && r >= 6 ? 13 - r : r;
        const TShapeRect placed = ApplyAlignment(kStored, Position(0, 1, posv, refs[r]), frame);
        EXPECT_EQ(placed.top, even[posv][column])
            << "page " << page << " posv " << posv << " posrelv " << refs[r];
        EXPECT_EQ(placed.Height(), kHeight);
      }
    }
  }
}

TEST(ShapePlacementTest, MarginReferenceInHeadersMovesToPageOrTopMargin) {
  TPlacementFrame frame = FrameOfPage(0);
  frame.headerFooter = true;
  // In a header the margin reference becomes the page (1) or the top margin (4), depending on the
  // alignment; in a footer the second case stays at the margin (0).
  EXPECT_EQ(ResolveMarginReference(frame, {0, 3, 0}).posrelv, 1);
  EXPECT_EQ(ResolveMarginReference(frame, {0, 1, 0}).posrelv, 4);
  frame.inFooter = true;
  EXPECT_EQ(ResolveMarginReference(frame, {0, 1, 0}).posrelv, 0);
}

TEST(ShapePlacementTest, PlacingAfterADragGivesTheDraggedRectangleBack) {
  const TShapeRect dragged{4321, 8765, 4321 + kWidth, 8765 + kHeight};
  for (std::int32_t page : {0, 1}) {
    const TPlacementFrame frame = FrameOfPage(page);
    for (std::int32_t posrelh : {0, 1, 2, 3, 4, 5, 6, 7}) {
      for (std::int32_t posrelv : {0, 1, 2, 3, 4, 5, 6, 7}) {
        TShapeProps props = Position(2, posrelh, 3, posrelv);
        // The centre and bottom alignments in props would ignore the dragged place, so the
        // rectangle comes back only because this call changes props as well; the same object must
        // go to both calls. Against the margin on page 0 the stored left is 4321 - 1800 = 2521.
        const TShapeRect stored = ApplyAnchorReference(dragged, props, frame);
        EXPECT_EQ(ApplyAlignment(stored, props, frame), dragged)
            << "page " << page << " posrelh " << posrelh << " posrelv " << posrelv;
      }
    }
  }
}

TEST(ShapePlacementTest, ShapesFollowTheirParagraphOnlyWhenPlacedAgainstIt) {
  TShape shape;
  shape.placedRect = {0, 100, 10, 200};
  ShiftWithText(shape, 50, false);
  EXPECT_EQ(shape.placedRect.top, 150);
  // Neither this call nor the one after the change to the page reference moves the shape, so the
  // last check still finds the 150 of the first shift.
  ShiftWithText(shape, 50, true);
  shape.props.Set(kPropPosRelV, 1);
  ShiftWithText(shape, 50, false);
  EXPECT_EQ(shape.placedRect, (TShapeRect{0, 150, 10, 250}));
}

TEST(ShapePlacementTest, ANewShapeMovesBelowTheShapesItOverlapsThenBackInsideThePage) {
  const std::vector<TShapeRect> placed = {{0, 0, 1000, 500}, {800, 400, 2000, 900}};
  struct TCase {
    TShapeRect rect;
    TShapeRect moved;
  } cases[] = {
      {{2000, 0, 2500, 300}, {2000, 0, 2500, 300}},      // touching edges only: stays
      {{100, 100, 300, 200}, {100, 500, 300, 600}},      // below the first
      {{900, 100, 1100, 200}, {900, 900, 1100, 1000}},   // below the first, then the second
      {{3000, 100, 3600, 200}, {3000, 100, 3600, 200}},  // beside both
  };
  // One move can lead into the next shape: the third case goes from 100 to 500, meets the second
  // rectangle, which spans 400 to 900, and goes on to 900. Touching the bottom edge is no overlap.
  for (const TCase& c : cases) {
    const TShapeRect moved = MoveBelowOverlappedShapes(c.rect, placed);
    EXPECT_EQ(moved, c.moved) << c.rect.left << "," << c.rect.top;
  }
  // Back inside a page of 5000 x 4000; a footer's shape may stand lower.
  EXPECT_EQ(PushInsidePage({4800, 3900, 5300, 4200}, 5000, 4000, true),
            (TShapeRect{4500, 3700, 5000, 4000}));
  EXPECT_EQ(PushInsidePage({-200, -100, 300, 100}, 5000, 4000, true), (TShapeRect{0, 0, 500, 200}));
  EXPECT_EQ(PushInsidePage({4800, 3900, 5300, 4200}, 5000, 4000, false),
            (TShapeRect{4500, 3900, 5000, 4200}));
  // Wider than the page: the left edge shows.
  EXPECT_EQ(PushInsidePage({-300, 0, 5700, 100}, 5000, 4000, true), (TShapeRect{0, 0, 6000, 100}));
}

TEST(ShapeWrapRectTest, WrapTypeAndSideDecideTheClaimedArea) {
  struct Case {
    std::int32_t type, side;
    TShapeRect rect, expected;
  };
  const TShapeRect left{1000, 2000, 3000, 3000};
  const TShapeRect centred{3000, 2000, 6000, 3000};
  // Side 3 claims the narrower side: the left shape has 1000 free before it and 6000 after it, so
  // its area starts at 0. The centred one has 3000 on both sides and claims neither. Tight and
  // through leave out the distances above and below.
  const Case cases[] = {
      {kWrapSquare, 0, left, {820, 1900, 3180, 3100}},
      {kWrapTopBottom, 0, left, {0, 1900, 9000, 3100}},
      {kWrapTight, 1, left, {820, 2000, 9000, 3000}},
      {kWrapThrough, 2, left, {0, 2000, 3180, 3000}},
      {kWrapSquare, 3, left, {0, 1900, 3180, 3100}},
      {kWrapSquare, 3, centred, {2820, 1900, 6180, 3100}},
      {kWrapNone, 1, left, left},
  };
  for (const Case& c : cases) {
    TShape shape;
    shape.props.wrapType = c.type;
    shape.props.wrapSide = c.side;
    // The properties count 635 to a twip, so this is 100 twips and a square wrap's top goes from
    // 2000 to 1900.
    shape.props.Set(kPropWrapDistTop, 100 * 635);
    shape.props.Set(kPropWrapDistBottom, 100 * 635);
    EXPECT_EQ(WrapRect(shape, c.rect, 9000, true), c.expected)
        << "type " << c.type << " side " << c.side;
  }
}

TEST(ShapeWrapRegionTest, TightFillsTheGapsThatThroughKeeps) {
  TShape shape;
  shape.placedRect = {0, 0, 1728, 1728};  // 216 units of 8 twips
  // A U: two arms on a base.
  shape.props.wrapPolygon = {{0, 0},     {7200, 0},  {7200, 14400},  {14400, 14400},
                             {14400, 0}, {21600, 0}, {21600, 21600}, {0, 21600}};
  shape.props.wrapType = kWrapThrough;
  const std::vector<TShapeRect> through = BuildWrapRegion(shape);
  EXPECT_EQ(through,
            (std::vector<TShapeRect>{{0, 0, 72, 144}, {144, 0, 216, 144}, {0, 144, 216, 216}}));
  shape.props.wrapType = kWrapTight;
  // Changing wrapType directly does not mark the region built for through as out of date, so the
  // test does.
  shape.wrapRegionValid = false;
  const std::vector<TShapeRect> tight = BuildWrapRegion(shape);
  ASSERT_EQ(tight.size(), 4u);
  EXPECT_EQ(tight.back(), (TShapeRect{72, 0, 144, 144}));
  EXPECT_EQ(WrapPolygonBounds(shape), shape.placedRect);
}

TEST(ShapeWrapRegionTest, OutlinesTooLargeToScanWrapAsTheRectangle) {
  TShape tall;
  tall.props.wrapType = kWrapTight;
  // Scaled to 125000 rows per 21600, the last point would lie more than eleven thousand million
  // rows down, beyond 32 bits. The result is the placed rectangle in units of 8 twips.
  tall.props.wrapPolygon = {{0, 0}, {21600, 0}, {0, 2000000000}};
  tall.placedRect = {0, 0, 800, 1000000};
  EXPECT_EQ(BuildWrapRegion(tall), (std::vector<TShapeRect>{{0, 0, 100, 125000}}));
  TShape many;
  many.props.wrapType = kWrapTight;
  // The points zigzag between top and bottom, so a row would cross close to a thousand edges.
  for (int i = 0; i < 1000; ++i) many.props.wrapPolygon.push_back({i * 20, i % 2 ? 21600 : 0});
  many.placedRect = {0, 0, 1600, 1600};
  EXPECT_EQ(BuildWrapRegion(many).size(), 1u);
}

// ---- Handles and wrap points as the document window shows them --------------------------

struct THandleCase {
  const char* name;
  TShapeRect view;
  // Bit n stands for squares[n]; bit 0 is unused, so 0x1FE means handles 1 to 8.
  std::uint16_t present;
  TShapeRect topLeft, bottomRight;
};

TEST(SizingHandlesTest, SideHandlesNeedRoomAndSmallShapesPushTheCornersOut) {
  constexpr std::uint16_t kCorners = (1u << 1) | (1u << 3) | (1u << 6) | (1u << 8);
  constexpr std::uint16_t kAll = 0x1FE;
  // Room is judged for each axis apart. In the flat case only the height, 10, is too small:
  // handles 4 and 5 go, and the corners reach 16 from the centre, 5 - 16 = -11 and 5 + 16 = 21,
  // while across they stay at the edges.
  const THandleCase cases[] = {
      {"large", {100, 200, 300, 400}, kAll, {97, 197, 105, 205}, {295, 395, 303, 403}},
      // 20 pixels: no side handles; the corners stand two handles from the centre.
      {"small", {100, 200, 120, 220}, kCorners, {94, 194, 102, 202}, {118, 218, 126, 226}},
      {"wide and flat",
       {0, 0, 100, 10},
       kAll & ~((1u << 4) | (1u << 5)),
       {-3, -11, 5, -3},
       {95, 13, 103, 21}},
  };
  for (const THandleCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TSizingHandles handles = SizingHandles(c.view, 8, false);
    EXPECT_EQ(handles.present, c.present);
    EXPECT_EQ(handles.squares[1], c.topLeft);
    EXPECT_EQ(handles.squares[8], c.bottomRight);
  }
  const TSizingHandles large = SizingHandles(cases[0].view, 8, false);
  EXPECT_EQ(large.squares[2], (TShapeRect{196, 197, 204, 205}));
  EXPECT_EQ(large.squares[5], (TShapeRect{295, 296, 303, 304}));
  EXPECT_EQ(SizingHandles(cases[0].view, 8, true).present, 0);
}

TEST(WrapPolygonPixelsTest, TheOutlineIsClosedMappedAndTakesTheDraggedPoint) {
  TShape shape;
  shape.props.wrapType = kWrapTight;
  const TShapeRect view{100, 100, 316, 316};  // 216 pixels: 100 units a pixel
  using TPoints = std::vector<std::pair<std::int32_t, std::int32_t>>;
  // Without a polygon of its own: the square, closed.
  EXPECT_EQ(WrapPolygonPixels(shape, view, nullptr),
            (TPoints{{316, 100}, {316, 316}, {100, 316}, {100, 100}, {316, 100}}));
  shape.props.wrapPolygon = {{0, 0}, {21600, 0}, {0, 21600}};
  // The drag replaces point 1 in this outline only, at 100 + 10800 / 100 = 208; the next outline
  // has 316, 100 there again.
  const TWrapPointDrag moved{1, 10800, 10800};
  EXPECT_EQ(WrapPolygonPixels(shape, view, &moved),
            (TPoints{{100, 100}, {208, 208}, {100, 316}, {100, 100}}));
  // A negative index inserts instead of replacing: -2 puts the new point between points 1 and 2.
  const TWrapPointDrag inserted{-2, 21600, 21600};
  EXPECT_EQ(WrapPolygonPixels(shape, view, &inserted),
            (TPoints{{100, 100}, {316, 100}, {316, 316}, {100, 316}, {100, 100}}));
  shape.props.wrapType = kWrapSquare;
  EXPECT_TRUE(WrapPolygonPixels(shape, view, nullptr).empty());
}

}  // namespace
}  // namespace qm
