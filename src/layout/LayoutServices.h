// Settings and outside facts that line breaking reads: the justification
// options and decimal separator of the settings, and the size of an inline
// picture. The application installs the options; the picture's size comes
// from its shape unless a lookup is installed (tests).
#pragma once

#include <cstdint>
#include <functional>

namespace qm {

class TShape;

struct TLayoutOptions {
  // "Justify spaces on line with manual line &break (Shift+Enter)"
  bool justifyLineWithManualBreak = false;
  // "Justify &nonbreaking spaces (Ctrl+Shift+Space)"
  bool justifyNonBreakingSpaces = false;
  // The program's decimal separator, where decimal tabs align.
  char16_t decimalSeparator = u'.';
};

TLayoutOptions& LayoutOptions();

// An inline picture's natural size in twips and its scale in percent.
struct TInlinePicture {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t scaleX = 100;
  std::int32_t scaleY = 100;
  bool fitToPage = false;  // scaled to fit the page or the cell
};

using TInlinePictureLookup = std::function<TInlinePicture(const TShape&)>;
// Empty: the shape's own natural size, scale and fit flag.
void SetInlinePictureLookup(TInlinePictureLookup lookup);
TInlinePicture InlinePictureOf(const TShape& shape);
// Where a picture fitted to the page records the scale it was given; empty:
// in the shape's scale.
using TFittedScaleRecorder = std::function<void(TShape&, std::int32_t percent)>;
void SetFittedScaleRecorder(TFittedScaleRecorder recorder);
void RecordFittedScale(TShape& shape, std::int32_t percent);

}  // namespace qm
