// PgUp and PgDn through the hit test.
#include "layout/PagingMoves.h"

#include <algorithm>

#include "document/Document.h"
#include "layout/DocHitTest.h"
#include "layout/SelectionQueries.h"
#include "layout/ViewGeometry.h"

namespace qm {

namespace {
// The gap also keeps the substitute rectangle wholly inside the view: going down in a 600 pixel
// view, a caret 20 high gets top 600 - 10 - 20 = 570 and bottom 590.
constexpr std::int32_t kInsideView = 10;
}  // namespace

TBoxRect PagingRect(TDoc& document, bool up, std::int32_t viewHeight) {
  const TDocView& view = ViewOf(document);
  // A caret height of 0 becomes 1, so the rectangle is never empty.
  const std::int32_t height = std::max(view.CaretMetrics.height, 1);
  const std::int32_t x = view.CaretPoint.x - ViewOf(document).ViewOrigin.x;
  const std::int32_t y = view.CaretPoint.y - ViewOf(document).ViewOrigin.y;
  // The caret must be visible over its whole height; one cut by an edge is replaced as if it were
  // out of sight.
  if (y >= 0 && y + height <= viewHeight) return {x, y, x + 1, y + height};
  const std::int32_t top = up ? kInsideView : viewHeight - kInsideView - height;
  return {x, top, x + 1, top + height};
}

std::optional<TDocPos> PagingTarget(TDoc& document, const TBoxRect& rect, std::int32_t step) {
  TDocHitInfo hit;
  const std::uint8_t story = CaretStory(document);
  HitTest(document, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 + step, hit,
          story < 8 ? StoryBit(story) : kNoStories);
  if (!hit.HasParagraph()) return std::nullopt;
  return hit.Pos;
}

}  // namespace qm
