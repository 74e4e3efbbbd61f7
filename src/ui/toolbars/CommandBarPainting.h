// How a command bar paints itself and its buttons: border lines, the context
// stripe, the ground in the bar colour, the Format Brush frames, and each
// button's face (the glyph, tinted for its state and the interface colour,
// the colour bar of Highlight and Font color, and its frame).
#pragma once

#include <QImage>
#include <QRect>

#include <cstdint>

#include "core/Colors.h"
#include "ui/toolbars/GlyphTint.h"

class QPainter;

namespace qm {

class TCommandBar;
class TCommandBarButton;

inline constexpr TColor kContextStripeColour = MakeRgb(255, 127, 144);
inline constexpr TColor kFormatBrushFrameColour = MakeRgb(255, 0, 0);
inline constexpr TColor kPressedFrameColour = MakeRgb(0, 0, 139);
inline constexpr TColor kIdleFrameColour = MakeRgb(176, 176, 176);
inline constexpr TColor kColourBarFrameColour = MakeRgb(226, 226, 226);

// The bar's border lines, stripe and ground, its boxes' Format Brush frames
// and the faces of its visible buttons that meet the area.
void PaintCommandBar(TCommandBar& bar, QPainter& painter, const QRect& area);
// A button's face, composed off screen and copied to its place.
void PaintCommandBarButton(TCommandBarButton& button, QPainter& painter);
// The bar painted into an image of the device pixel ratio (without its
// boxes, which are windows of their own).
QImage CommandBarPicture(TCommandBar& bar, double ratio);

// The tint a button's face gets now: its state, the icon brightness, the
// interface colour and mode.
TGlyphTint ButtonTint(const TCommandBarButton& button, int pixelUnit);
// The button looks enabled: it is, or the program is starting, or the
// toolbars are being customised (but for the band's scroll buttons).
bool ButtonLooksEnabled(const TCommandBarButton& button);

}  // namespace qm
