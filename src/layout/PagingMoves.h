// Where PgUp and PgDn put the caret: the point a view's step above or below
// the paging rectangle, found by the hit test in the caret's story, so that
// a series of pages keeps the caret's place in the window whatever the
// lines, tables and pictures between.
#pragma once

#include <optional>

#include "canvas/Rects.h"
#include "document/Positions.h"

namespace qm {

class TDoc;

// The rectangle a series of PgUp or PgDn presses keeps (window pixels):
// the caret's, or one caret high 10 pixels inside the view's top (`up`) or
// bottom edge when the caret is out of sight.
TBoxRect PagingRect(TDoc& document, bool up, std::int32_t viewHeight);
// The text position under the rectangle's centre moved down by `step`
// pixels (negative: up); none when no text of the caret's story lies there.
std::optional<TDocPos> PagingTarget(TDoc& document, const TBoxRect& rect, std::int32_t step);

}  // namespace qm
