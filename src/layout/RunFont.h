// The run font: the shared font that a run of text is measured with, chosen
// from the run's character format, with the ascent and descent that its
// characters give a line and the kerning pairs it applies.
#pragma once

#include <cstdint>

#include "core/FontManager.h"
#include "core/FormatTypes.h"

namespace qm {

class TDoc;

enum TRunFontFlag : int {
  kRunFontZoomed = 1,     // the height at the document's zoom, for drawing
  kRunFontKerning = 2,    // load the kerning pairs when the run kerns at its size
  kRunFontRaised = 4,     // superscript and subscript get a second, smaller font
  kRunFontSmallCaps = 8,  // small capitals are measured at 80 %
  kRunFontKerningOnly = 16,
};

inline constexpr int kMeasuringRunFontFlags = kRunFontKerning | kRunFontRaised | kRunFontSmallCaps;

// The sizes, in per cent of the run's, of small capitals and of raised and
// lowered text.
inline constexpr std::int32_t kSmallCapsPercent = 80;
inline constexpr std::int32_t kRaisedPercent = 65;

struct TRunFont {
  TSharedFont* font = nullptr;  // measures the characters
  // The full-size font's ascent and descent (a raised or lowered run still
  // takes the line's height from its full size).
  std::int32_t ascent = 0;
  std::int32_t descent = 0;
  const TKerningPairs* kerning = nullptr;  // none when the run does not kern
  std::uint32_t generation = 0;            // the font manager's, when selected

  // False once the font manager has freed shared fonts since the selection.
  bool Valid() const { return font && generation == FontManager().Generation(); }
};

// Makes the run's shared font current and returns it; also kept as the
// current run font.
const TRunFont& SelectRunFont(const TDoc& document, const TFontFormat& format, int flags);
const TRunFont& CurrentRunFont();

// The run kerns: a kerning threshold above 0 that the size reaches.
bool RunKerns(const TFontFormat& format);

}  // namespace qm
