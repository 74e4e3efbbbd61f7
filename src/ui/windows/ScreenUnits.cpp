// Screen units and the interface-font scale.
#include "ui/windows/ScreenUnits.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cstdlib>

#include "core/ProgramState.h"

namespace qm {
namespace {

// The interface font's height, once a form measured it.
struct TMeasuredUIFont {
  // Zero means no form has measured a font yet, and UIFontHeight then falls back to the design
  // height.
  std::int32_t height = 0;
};

std::int32_t& MeasuredHeight() { return ProgramState().Part<TMeasuredUIFont>().height; }

}  // namespace

// Twips are 1440 to the inch, so at 96 pixels per inch 10 pixels give 150 twips.
std::int32_t PixelsToTwips(std::int32_t pixels) { return MulDiv(pixels, kTwipsPerInch, kScreenDpi); }

std::int32_t UIFontHeight() { return MeasuredHeight() > 0 ? MeasuredHeight() : kDesignFontHeight; }

void MeasureUIFont(const QFont& font) {
  // Only the first font counts; later calls change nothing until SetUIFontHeight(0) clears the
  // measurement.
  if (MeasuredHeight() == 0) MeasuredHeight() = QFontMetrics(font).height();
}

void SetUIFontHeight(std::int32_t height) { MeasuredHeight() = height; }

std::int32_t ScaleByUIFont(std::int32_t n) {
  const std::int32_t height = UIFontHeight();
  // With a 16-pixel font, 17 becomes 17 × 16 / 13 = 20.9, rounded to 21.
  return height == kDesignFontHeight ? n : MulDiv(n, height, kDesignFontHeight);
}

std::int32_t MaxDialogHeight(const QWidget* widget) {
  const QScreen* screen =
      widget && widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
  if (!screen) return 0;
  // A 1080-pixel screen with a 1040-pixel work area allows 2 × 1040 - 1080 = 1000.
  return 2 * screen->availableGeometry().height() - screen->geometry().height();
}

std::uint32_t AsyncShiftState() {
  // The modifiers are queried from the device at this moment; the mouse buttons are as of the last
  // event Qt handled.
  const Qt::KeyboardModifiers keys = QGuiApplication::queryKeyboardModifiers();
  const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
  std::uint32_t state = 0;
  if (keys & Qt::ShiftModifier) state |= 1u << 0;
  if (keys & Qt::ControlModifier) state |= 1u << 2;
  if (buttons & Qt::LeftButton) state |= 1u << 3;
  if (buttons & Qt::RightButton) state |= 1u << 4;
  return state;
}

}  // namespace qm
