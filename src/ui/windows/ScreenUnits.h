// Screen units of the interface: pixels at 96 per inch in Qt's device-
// independent pixels (Qt applies the screen's scale), twips, and the
// scaling of layout dimensions designed for a 13-pixel interface font to
// the font in use.
#pragma once

#include <cstdint>

#include "core/Twips.h"
#include "core/Units.h"

class QFont;
class QWidget;

namespace qm {

// Pixels per inch of the interface (kScreenDpi): Qt scales these pixels to
// the screen.
// The interface font height that dialog layouts are designed for.
inline constexpr std::int32_t kDesignFontHeight = 13;

// value × percent ÷ 100, rounded.
inline std::int32_t PercentOf(std::int32_t value, std::int32_t percent) {
  return MulDiv(value, percent, 100);
}

std::int32_t PixelsToTwips(std::int32_t pixels);

// The height of the interface font, measured once from the font of the
// first form; the design height until then.
std::int32_t UIFontHeight();
// Measures the font when no form has done so yet.
void MeasureUIFont(const QFont& font);
// Sets the measured height (tests).
void SetUIFontHeight(std::int32_t height);

// n unchanged at the design height, else n × height ÷ 13, rounded.
std::int32_t ScaleByUIFont(std::int32_t n);
// The room a check box takes before its text, and the row height of check lists.
inline std::int32_t CheckBoxSize() { return ScaleByUIFont(17); }
// The item height of the owner-drawn lists of panels and list forms.
inline std::int32_t PanelItemHeight() { return ScaleByUIFont(18); }
// The tallest a dialog may be on the screen of the widget: twice the work
// area's height less the screen's.
std::int32_t MaxDialogHeight(const QWidget* widget);

// A coarse day count that keeps the order of dates (every month 31 days).
constexpr std::int32_t DayNumber(std::int32_t year, std::int32_t month, std::int32_t day) {
  return year * 365 + month * 31 + day;
}

// The keys and mouse buttons held now: bit 0 Shift, bit 2 Ctrl, bit 3 the
// left and bit 4 the right mouse button (Alt is never reported).
std::uint32_t AsyncShiftState();

}  // namespace qm
