// The per-pixel tint of a command bar button's face: how the icon
// brightness, the checked and mixed states, the disabled look, the hot look
// of unframed buttons, the interface colour and the dark colour modes change
// the pixels of a glyph drawn on white. Plain arithmetic, free of any window.
#pragma once

#include <cstdint>

#include "core/Colors.h"

namespace qm {

struct TGlyphTint {
  int iconBrightness = 0;     // 0..4; 4 leaves an enabled glyph as drawn
  bool enabledLook = true;    // enabled, or starting up, or customising
  std::uint8_t state = 0;     // 0 normal, 1 down (checked), 2 mixed
  bool hot = false;           // the mouse is over the button
  bool held = false;          // ... and the left button is down on it
  bool drawsFrame = true;     // framed buttons show hot and held by their frame
  int darkness = 0;           // T: the interface colour's darkness, percent
  TColor interfaceColor = 0xFFFFFF;
  bool darkMode = false;
  // Device pixels of one scaled pixel: the hatch stripes are 2 of them wide
  // every 4, the selected ring's margin 6.
  int pixelUnit = 1;
  // A document-bar button whose document is selected there: a ring and
  // wider stripes along its edges.
  bool selectedDocument = false;
  int width = 0;   // the button's size in device pixels, for that ring
  int height = 0;
};

// k: how far the glyph is lightened towards white, in tenths.
int TintLightening(const TGlyphTint& tint);
// Whether the checked or mixed hatch covers the pixel at (x, y) of the button.
bool TintHatchAt(const TGlyphTint& tint, int x, int y);
// The pixel at (x, y) of the button, untinted, as it is to be shown.
TColor TintPixel(TColor pixel, int x, int y, const TGlyphTint& tint);

}  // namespace qm
