// Drawing a shape's picture into its rectangle: decoded on demand, faded
// when asked, an SVG rendered at the rectangle's size, and a placeholder (a
// frame with the picture's description) for a metafile, a damaged picture
// or when the view shows placeholders; every draw is counted for the budget.
#pragma once

#include <cstdint>
#include <string_view>

#include "canvas/Rects.h"

namespace qm {

class ICanvas;
class TDoc;
class TShape;

enum TPictureDrawFlag : int {
  kPictureSelected = 1,  // the shape is selected: no placeholder frame
  kPictureFaded = 2,     // lightened, as the text it stands in
};

void DrawShapePicture(ICanvas& canvas, const TDoc& document, const TShape& shape,
                      const TBoxRect& rect, int flags);

// Lines of text centred in the rectangle in 8-point type, the lines given
// by line breaks ("\r" or "\n") and, when `wrap`, broken between words to
// fit its width.
void DrawCentredText(ICanvas& canvas, const TDoc& document, const TBoxRect& rect,
                     std::u16string_view text, bool wrap);

}  // namespace qm
