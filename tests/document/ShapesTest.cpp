// Shape properties: stored defaults, RTF property text, in-line and floating
// conversion, and resizing by a handle.
#include <gtest/gtest.h>

#include "document/Shapes.h"

namespace qm {
namespace {

TEST(ShapePropsTest, DefaultsAreNotStoredButTheTwoExplicitFlagsAre) {
  TShapeProps props;
  props.Set(kPropWrapDistLeft, 200000);
  // Setting the default value removes the stored entry, and Get then falls back on the same
  // number.
  props.Set(kPropWrapDistLeft, 114305);  // the default: the pair goes
  EXPECT_FALSE(props.Has(kPropWrapDistLeft));
  EXPECT_EQ(props.Get(kPropWrapDistLeft), 114305);
  // These two flags are stored whatever their value, so that an explicit choice can be told from
  // no entry.
  props.Set(kPropLayoutInCell, 1);
  props.Set(kPropLockAspectRatio, 0);
  EXPECT_TRUE(props.Has(kPropLayoutInCell));
  EXPECT_TRUE(props.Has(kPropLockAspectRatio));
  // Setting kUndefined leaves no entry behind.
  props.Set(kPropPosH, kUndefined);
  EXPECT_FALSE(props.Has(kPropPosH));
  // A property with neither an entry nor a default reads as kUndefined.
  EXPECT_EQ(props.Get(kPropPicture), kUndefined);
}

TEST(ShapePropsTest, RtfPropertiesListOnlyKnownIdsInIdOrder) {
  TShapeProps props;
  // Set before the shape type but written after it: the output follows the ids, not the order of
  // the calls.
  props.Set(kPropPosRelV, 1);
  props.Set(4242, 7);  // not a known property: not written
  props.Set(kPropShapeType, kShapeTypePictureFrame);
  EXPECT_EQ(props.ToRtfProps(), "{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn posrelv}{\\sv 1}}");
}

TEST(ShapePropsTest, CustomWrapPolygonNeedsThreePointsAndNotTheDefaultSquare) {
  TShapeProps props;
  // The four corners of the full square count as the default, so they are not a custom polygon.
  props.wrapPolygon = {{21600, 0}, {21600, 21600}, {0, 21600}, {0, 0}};
  EXPECT_FALSE(props.HasCustomWrapPolygon());
  props.wrapPolygon = {{0, 0}, {21600, 0}};
  EXPECT_FALSE(props.HasCustomWrapPolygon());
  props.wrapPolygon = {{0, 0}, {21600, 0}, {10800, 21600}};
  EXPECT_TRUE(props.HasCustomWrapPolygon());
}

TEST(ShapeConversionTest, FloatingToInlineKeepsTheDisplayedSizeAsScales) {
  TShape shape;
  shape.props.wrapType = kWrapSquare;
  shape.props.Set(kPropPosRelH, 1);
  shape.props.Set(kPropLockAspectRatio, 1);
  // The shape is shown 2880 wide and 1440 high. Against a natural size of 1440 by 1440 that makes
  // scales of 200 and 100 percent.
  shape.props.floatRect = {100, 100, 100 + 2880, 100 + 1440};
  shape.ConvertToInline({96, 96});  // 1440 x 1440 twips
  EXPECT_EQ(shape.props.naturalWidth, 1440);
  EXPECT_EQ(shape.props.scaleX, 200);
  EXPECT_EQ(shape.props.scaleY, 100);
  // Placement properties mean nothing in line and are dropped, while the aspect lock survives.
  EXPECT_FALSE(shape.props.Has(kPropPosRelH));
  EXPECT_TRUE(shape.props.Has(kPropLockAspectRatio));
}

TEST(ShapeConversionTest, UndecodablePictureKeepsItsSizeInsteadOfDividingByZero) {
  TShape none;
  none.props.wrapType = kWrapSquare;
  none.props.floatRect = {0, 0, 2880, 1440};
  // A zero picture size gives nothing to divide by. With no natural size either, 1440 is used for
  // both sides at 100 percent, and the floating rectangle does not count.
  none.ConvertToInline({0, 0});
  EXPECT_EQ(none.props.naturalWidth, 1440);
  EXPECT_EQ(none.props.naturalHeight, 1440);
  EXPECT_EQ(none.props.scaleX, 100);

  TShape sized;
  sized.props.wrapType = kWrapSquare;
  sized.props.naturalWidth = 3000;
  sized.props.naturalHeight = 2000;
  // A natural size that is already known is kept in preference to the 1440 fallback.
  sized.ConvertToInline({0, 0});
  EXPECT_EQ(sized.props.naturalWidth, 3000);
  EXPECT_EQ(sized.props.scaleY, 100);
}

TEST(ShapeConversionTest, InlineToFloatingKeepsThePictureBottomAndFollowsAlignment) {
  TShape shape;
  shape.props.naturalWidth = 1000;
  shape.props.naturalHeight = 600;
  shape.props.scaleY = 50;
  // The height is 600 at 50 percent, 300, so with the bottom at 500 the top is 200. The right edge
  // is 240 + 1000 = 1240.
  shape.ConvertToFloating({240, 500, /*right-aligned*/ 2});
  EXPECT_EQ(shape.props.floatRect, (std::array<std::int32_t, 4>{240, 200, 1240, 500}));
  EXPECT_EQ(shape.props.Get(kPropPosH), 3);
  EXPECT_TRUE(shape.props.Has(kPropLayoutInCell));
}

TEST(ShapeResizeTest, HandlesScaleFromTheOppositeSide) {
  // Left, top, right, bottom: 2000 wide and 1000 high.
  const TShapeRect placed{1000, 1000, 3000, 2000};
  // A locked corner dragged to half the width and a quarter of the height
  // halves both sides.
  auto factors = HandleResizeFactors(8, placed, 1000, 250, true);
  // The two factors are 0.5 and 0.25, and the lock applies the larger to both, giving 1000 by 500
  // from the fixed top left corner.
  EXPECT_EQ(ResizeByHandle(8, placed, factors), (TShapeRect{1000, 1000, 2000, 1500}));
  factors = HandleResizeFactors(1, placed, 1000, 250, false);
  // Handle 1 holds the bottom right corner: 3000 - 1000 = 2000 and 2000 - 250 = 1750.
  EXPECT_EQ(ResizeByHandle(1, placed, factors), (TShapeRect{2000, 1750, 3000, 2000}));
  // Side handles keep the other axis; no side gets below 72 twips.
  factors = HandleResizeFactors(5, placed, 10, 999, false);
  // The width of 10 is raised to 72, so the right edge is 1072; the dragged height 999 is ignored.
  EXPECT_EQ(ResizeByHandle(5, placed, factors), (TShapeRect{1000, 1000, 1072, 2000}));
  factors = HandleResizeFactors(7, placed, 2000, 3000, false);
  // Only the height follows: 1000 + 3000 = 4000 at the bottom.
  EXPECT_EQ(ResizeByHandle(7, placed, factors), (TShapeRect{1000, 1000, 3000, 4000}));
}

TEST(ShapeResizeTest, ZeroSizedShapeGivesNoFactorToDivideBy) {
  // Both sides are zero, so the factors fall back to 1.0 and leave the size unchanged.
  const auto factors = HandleResizeFactors(8, TShapeRect{500, 500, 500, 500}, 900, 900, true);
  EXPECT_EQ(factors.first, 1.0);
  EXPECT_EQ(factors.second, 1.0);
}

TEST(ShapeWrapTypeTest, OtherViewsReadFloatingTypesAsSquareButTopAndBottom) {
  TShape shape;
  shape.props.wrapType = kWrapTight;
  EXPECT_EQ(shape.WrapType(false), kWrapSquare);
  EXPECT_EQ(shape.WrapType(true), kWrapTight);
  shape.props.wrapType = kWrapTopBottom;
  EXPECT_EQ(shape.WrapType(false), kWrapTopBottom);
}

TEST(ShapeFitTest, FitIntoOnlyShrinks) {
  TShape shape;
  shape.props.naturalWidth = 2000;
  shape.props.naturalHeight = 1000;
  // The tighter side decides: 1000 / 2000 is 50 percent, while the height would have fitted
  // already. Both scales take it, which keeps the proportions.
  shape.FitInto(1000, 5000);
  EXPECT_EQ(shape.props.scaleX, 50);
  EXPECT_EQ(shape.props.scaleY, 50);
  // A roomier box does not scale the shape back up.
  shape.FitInto(8000, 8000);
  EXPECT_EQ(shape.props.scaleX, 50);
}

}  // namespace
}  // namespace qm
