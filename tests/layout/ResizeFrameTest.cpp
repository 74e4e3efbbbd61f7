// The resize frame of a picture: each handle moves its own sides within the
// limits, locked corners keep the proportions and sides do not, and a
// picture of no natural size gives neither a ratio nor percentages.
#include "layout/ResizeFrame.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TResizeFrame FrameOf(std::uint8_t handle) {
  TResizeFrame r;
  r.frame = {100, 100, 300, 200};
  r.handle = handle;
  r.fixedLeft = 100, r.fixedTop = 100, r.fixedRight = 300, r.fixedBottom = 200;
  r.minWidth = r.minHeight = 10;
  r.maxWidth = r.maxHeight = 1000;
  return r;
}

TEST(ResizeFrame, HandlesMoveTheirSidesAndCornersKeepALockedRatio) {
  struct TCase {
    std::uint8_t handle;
    TBoxPoint to;
    bool locked;
    TBoxRect frame;
  };
  const TCase cases[] = {
      {2, {250, 50}, true, {100, 50, 300, 200}},  // a side ignores the lock
      {4, {150, 150}, false, {150, 100, 300, 200}},
      {5, {295, 0}, false, {100, 100, 295, 200}},
      {8, {400, 250}, false, {100, 100, 400, 250}},
      // 2 : 1 locked: a corner dragged to 300 × 100 grows its height to 150.
      {8, {400, 200}, true, {100, 100, 400, 250}},
      // Dragged narrow: the width follows the height, moving the left edge.
      {1, {280, 0}, true, {-100, 0, 300, 200}},
      // The minimum width holds.
      {4, {299, 150}, false, {290, 100, 300, 200}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.handle) << " to " << c.to.x << "," << c.to.y);
    TResizeFrame r = FrameOf(c.handle);
    TrackResizeFrame(r, c.to, c.locked ? std::optional<double>(2.0) : std::nullopt);
    EXPECT_EQ(r.frame.left, c.frame.left);
    EXPECT_EQ(r.frame.top, c.frame.top);
    EXPECT_EQ(r.frame.right, c.frame.right);
    EXPECT_EQ(r.frame.bottom, c.frame.bottom);
  }
}

TEST(ResizeFrame, APictureOfNoSizeHasNoRatioAndNoPercentages) {
  EXPECT_DOUBLE_EQ(*PictureAspectRatio(2000, 1000, 50, 100), 1.0);
  EXPECT_FALSE(PictureAspectRatio(2000, 0, 100, 100));
  EXPECT_FALSE(PictureAspectRatio(0, 1000, 100, 100));
  EXPECT_EQ(ResizePercentages(1500, 500, 1000, 1000), std::make_pair(150, 50));
  EXPECT_FALSE(ResizePercentages(1500, 500, 0, 1000));
  // No ratio: a corner of a damaged picture resizes freely.
  TResizeFrame r = FrameOf(8);
  TrackResizeFrame(r, {150, 400}, PictureAspectRatio(0, 0, 100, 100));
  EXPECT_EQ(r.frame.right, 150);
  EXPECT_EQ(r.frame.bottom, 400);
}

}  // namespace
}  // namespace qm
