// The painting of command bars and their buttons.
#include "ui/toolbars/CommandBarPainting.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <optional>

#include "core/ColorModes.h"
#include "core/FormatTypes.h"
#include "core/settings/ConfigMan.h"
#include "editing/FormattingWorkers.h"
#include "platform/gui/QtCanvas.h"
#include "ui/commands/CommandEnabling.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRoutines.h"
#include "ui/commands/ToolbarSets.h"
#include "ui/toolbars/CommandBar.h"
#include "ui/toolbars/InterfaceColours.h"
#include "ui/toolbars/ToolbarGlyphs.h"

namespace qm {

namespace {

constexpr std::int32_t kHighlightButton = 704;
constexpr std::int32_t kFontColourButton = 705;
constexpr TColor kMixedColourStripe = MakeRgb(247, 223, 200);
constexpr TColor kWhite = MakeRgb(255, 255, 255);
constexpr TColor kBlack = MakeRgb(0, 0, 0);

QRgb ToQRgb(TColor colour) { return qRgb(RedOf(colour), GreenOf(colour), BlueOf(colour)); }
TColor FromQRgb(QRgb rgb) {
  return MakeRgb(static_cast<std::uint32_t>(qRed(rgb)), static_cast<std::uint32_t>(qGreen(rgb)),
                 static_cast<std::uint32_t>(qBlue(rgb)));
}

// A frame `thickness` pixels wide just inside the rectangle.
void FrameInside(QPainter& painter, const QRect& r, TColor colour, int thickness = 1) {
  const QColor c = platform::ToQColor(colour);
  painter.fillRect(QRect(r.left(), r.top(), r.width(), thickness), c);
  // QRect's bottom() is the last row inside, so the strip starts thickness - 1 above it: for rows
  // 0 to 19 and thickness 2 it covers 18 and 19.
  painter.fillRect(QRect(r.left(), r.bottom() - thickness + 1, r.width(), thickness), c);
  painter.fillRect(QRect(r.left(), r.top(), thickness, r.height()), c);
  painter.fillRect(QRect(r.right() - thickness + 1, r.top(), thickness, r.height()), c);
}

// The colour the Highlight or Font color button applies: the one last
// chosen, or the Format Brush's while it is on; the automatic colour shows
// as the attribute's default.
std::int32_t ColourBarValue(std::int32_t command) {
  const bool highlight = command == kHighlightButton;
  std::int32_t value;
  if (MouseMode() == kMouseModeFormatBrush) {
    value = FormatBrush().charFormat[highlight ? kCharHighlight : kCharColor];
  } else {
    const TGeneralOptions& general = GetConfigMan().Options().general;
    value = highlight ? general.highlightColor : general.fontColor;
  }
  // Only the automatic value is replaced; kUndefined passes through and makes PaintColourBar draw
  // stripes.
  if (value == kAutoColor) return static_cast<std::int32_t>(highlight ? kWhite : kBlack);
  return value;
}

// The colour bar under the glyph, in device pixels of the face.
void PaintColourBar(QImage& face, const TCommandBarButton& button, int unit) {
  const double ratio = face.devicePixelRatio();
  const int glyph = button.glyphWidth;
  const int gx = (button.bounds.width() - glyph) / 2, gy = (button.bounds.height() - glyph) / 2;
  // Offsets are 24ths of the glyph, multiplied before dividing so that integer division loses
  // little. A 24-pixel glyph on a 30 by 30 button gives gx = gy = 3 and a bar at (5, 21), 20 wide
  // and 4 high.
  const QRect bar(gx + glyph * 2 / 24, gy + glyph * 18 / 24, glyph * 20 / 24, glyph * 4 / 24);
  const std::int32_t value = ColourBarValue(button.tag);
  const QRect device(static_cast<int>(bar.x() * ratio), static_cast<int>(bar.y() * ratio),
                     static_cast<int>(bar.width() * ratio), static_cast<int>(bar.height() * ratio));
  // Scan lines count device pixels and are written without clipping, so the bar must lie inside
  // the face.
  for (int y = device.top(); y <= device.bottom(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(face.scanLine(y));
    for (int x = device.left(); x <= device.right(); ++x) {
      TColor colour = static_cast<TColor>(value) & 0xFFFFFF;
      // Diagonal stripes, 2 * unit wide: with unit 1, pixels whose x + y leaves 0 or 1 modulo 4
      // take the stripe colour and the others white.
      if (value == kUndefined) colour = (x + y) % (4 * unit) < 2 * unit ? kMixedColourStripe : kWhite;
      line[x] = ToQRgb(colour);
    }
  }
  QPainter painter(&face);
  FrameInside(painter, bar.adjusted(-1, -1, 1, 1), kColourBarFrameColour);
}

}  // namespace

bool ButtonLooksEnabled(const TCommandBarButton& button) {
  if (button.enabled) return true;
  // During start-up this covers the band's scroll buttons too; while customising they are the
  // exception and still look disabled.
  if (CommandBarServices().startingUp.Call().value_or(false)) return true;
  return CustomizingToolbars() && button.tag != kBandScrollLeft && button.tag != kBandScrollRight;
}

// Width and height are left for the caller, who knows the face's size. A pressed button that is no
// longer hot does not count as held.
TGlyphTint ButtonTint(const TCommandBarButton& button, int pixelUnit) {
  TGlyphTint tint;
  tint.iconBrightness = ActiveToolbarSettings().iconBrightness;
  tint.enabledLook = ButtonLooksEnabled(button);
  tint.state = button.state;
  tint.hot = button.hot;
  tint.held = button.hot && button.pressed;
  tint.drawsFrame = button.drawsFrame;
  tint.darkness = InterfaceDarkness();
  tint.interfaceColor = CurrentColorMode().color;
  tint.darkMode = InterfaceColors().dark;
  tint.pixelUnit = pixelUnit;
  tint.selectedDocument = button.selectedDocument;
  return tint;
}

namespace {

// A command the glyph strip has no cell for would show an empty face: its
// caption's initials stand in, so the button can still be told apart (its
// hint gives the whole caption).
QString CaptionInitials(std::int32_t command) {
  const QString caption =
      QString::fromStdString(GetCommandManager().GetCaption(command)).remove(QLatin1Char('&'));
  QString initials;
  for (const QString& word : caption.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    if (!word.front().isLetterOrNumber()) continue;
    // "Save As" gives "Sa"; a word that opens with punctuation is skipped and does not count
    // towards the two.
    initials += initials.isEmpty() ? word.front().toUpper() : word.front().toLower();
    if (initials.size() == 2) break;
  }
  return initials;
}

void PaintCaptionInitials(const TCommandBarButton& button, QPainter& painter, int w, int h) {
  const QString initials = CaptionInitials(button.tag);
  if (initials.isEmpty()) return;
  QFont font = painter.font();
  font.setPixelSize(std::max(6, h * 2 / 5));
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(QColor(32, 32, 32));
  painter.drawText(QRect(0, 0, w, h), Qt::AlignCenter, initials);
}

}  // namespace

void PaintCommandBarButton(TCommandBarButton& button, QPainter& painter) {
  const TCommandBarMetrics& m = CommandBarMetrics();
  const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const int w = button.bounds.width(), h = button.bounds.height();
  if (w <= 0 || h <= 0) return;
  QImage face(static_cast<int>(w * ratio), static_cast<int>(h * ratio), QImage::Format_RGB32);
  face.setDevicePixelRatio(ratio);
  face.fill(Qt::white);
  // A positive imageId is a command still to be looked up. Cell 37 is stored as -37 and a command
  // without a cell as 0, which is not looked up again either; to change the glyph, set a positive
  // command again.
  if (button.imageId > 0) button.imageId = -std::max(0, GlyphIndexOfCommand(button.imageId));
  const int glyphIndex = -button.imageId;
  const bool held = button.hot && button.pressed;
  {
    // The block ends this painter before the tint loop writes the pixels directly.
    QPainter facePainter(&face);
    facePainter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (button.onPaintGlyph) {
      button.onPaintGlyph(button, facePainter);
    } else if (glyphIndex > 0 && !ToolbarGlyphStrip().isNull()) {
      const QImage& strip = ToolbarGlyphStrip();
      const double stripRatio = strip.devicePixelRatio();
      // Cells stand side by side, and the source is in the strip's own device pixels: cell 5 at
      // glyphSize 24 and ratio 2 starts at x = 240.
      const QRectF source(glyphIndex * m.glyphSize * stripRatio, 0, button.glyphWidth * stripRatio,
                          button.glyphHeight * stripRatio);
      int gw = button.glyphWidth, gh = button.glyphHeight;
      // The pressed look: the glyph a sixth smaller.
      if (held && !button.isArrowPart) gw = gw * 5 / 6, gh = gh * 5 / 6;
      facePainter.drawImage(QRectF((w - gw) / 2, (h - gh) / 2, gw, gh), strip, source);
    } else if (glyphIndex == 0 && !button.isArrowPart && button.tag > 0) {
      // Only a command without a cell gets initials; one that has a cell while the strip is null
      // keeps a blank face.
      PaintCaptionInitials(button, facePainter, w, h);
    }
  }

  const int unit = std::max(1, static_cast<int>(m.onePixel * ratio));
  TGlyphTint tint = ButtonTint(button, unit);
  tint.width = face.width();
  tint.height = face.height();
  for (int y = 0; y < face.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(face.scanLine(y));
    for (int x = 0; x < face.width(); ++x) line[x] = ToQRgb(TintPixel(FromQRgb(line[x]), x, y, tint));
  }

  const bool customizing = CustomizingToolbars();
  if ((button.tag == kHighlightButton || button.tag == kFontColourButton) && !button.isArrowPart &&
      tint.enabledLook && !customizing) {
    PaintColourBar(face, button, unit);
  }

  {
    QPainter facePainter(&face);
    const QRect whole(0, 0, w, h);
    const bool brushFrame = !customizing && !button.isArrowPart && IsFormatBrushCommand(button.tag);
    if (brushFrame) FrameInside(facePainter, whole, kFormatBrushFrameColour, 2);
    if (button.drawsFrame) {
      const bool menuOpen = button.menuOpen || (button.partner && button.partner->menuOpen);
      // By default the frame takes the bar's colour and so vanishes into it. This stays for a hot
      // button that looks disabled, and for a hot one without alwaysFramed while some widget grabs
      // the mouse.
      std::optional<TColor> frame = m.barColor;
      if (held || menuOpen) {
        frame = kPressedFrameColour;
      } else if (button.hot && tint.enabledLook) {
        if (!QWidget::mouseGrabber()) {
          frame = InterfaceColors().barAccent;
        } else if (button.alwaysFramed) {
          frame = kIdleFrameColour;
        }
      } else if (!button.hot) {
        if (brushFrame) {
          // The one-pixel frame would cover the outer half of the two-pixel brush frame, so an
          // idle brush button draws none.
          frame.reset();
        } else if (button.alwaysFramed) {
          frame = kIdleFrameColour;
        }
      }
      if (frame) FrameInside(facePainter, whole, *frame);
      if (held) FrameInside(facePainter, whole.adjusted(1, 1, -1, -1), InterfaceColors().lines);
    }
  }
  painter.drawImage(button.bounds.topLeft(), face);
}

void PaintCommandBar(TCommandBar& bar, QPainter& painter, const QRect& area) {
  const TCommandBarMetrics& m = CommandBarMetrics();
  const QRect whole = bar.rect();
  const bool customizing = CustomizingToolbars();
  QRect ground = whole;
  const QColor lines = platform::ToQColor(InterfaceColors().backgroundBrush);
  const bool nameCaption = ActiveToolbarSettings().toolbarNames &&
                           CommandBarServices().hasNameCaption.Call(bar).value_or(false);
  std::uint8_t sides = bar.borderSides;
  // Clears only the local copy, so the bottom line returns once the bar is no longer dropped down.
  if (bar.placement == TBarPlacement::kTop && nameCaption && bar.droppedDown)
    sides &= static_cast<std::uint8_t>(~kBarBorderBottom);
  if (sides & kBarBorderLeft) {
    painter.fillRect(QRect(whole.left(), whole.top(), 1, whole.height()), lines);
    ground.setLeft(ground.left() + 1);
  }
  if (sides & kBarBorderRight) {
    painter.fillRect(QRect(whole.right(), whole.top(), 1, whole.height()), lines);
    ground.setRight(ground.right() - 1);
  }
  if (sides & kBarBorderTop) {
    painter.fillRect(QRect(whole.left(), whole.top(), whole.width(), 1), lines);
    ground.setTop(ground.top() + 1);
  }
  if (sides & kBarBorderBottom) {
    painter.fillRect(QRect(whole.left(), whole.bottom(), whole.width(), 1), lines);
    ground.setBottom(ground.bottom() - 1);
  }
  // The stripe runs along the bar's outer edge, over the border line there,
  // so that it fills the margin above (or beside) the buttons.
  if (bar.contextBar && !customizing) {
    const QColor stripe = platform::ToQColor(kContextStripeColour);
    QRect band;
    switch (bar.placement) {
      case TBarPlacement::kTop:
      case TBarPlacement::kBottom:
        band = QRect(whole.left(), whole.top(), whole.width(), m.margin);
        // The larger value keeps whichever reaches further in: with a top border and a margin of 3
        // the ground starts at row 3, with a margin of 0 at row 1.
        ground.setTop(std::max(ground.top(), band.bottom() + 1));
        break;
      case TBarPlacement::kLeft:
        band = QRect(whole.left(), whole.top(), m.margin, whole.height());
        ground.setLeft(std::max(ground.left(), band.right() + 1));
        break;
      case TBarPlacement::kRight:
        band = QRect(whole.right() - m.margin + 1, whole.top(), m.margin, whole.height());
        ground.setRight(std::min(ground.right(), band.left() - 1));
        break;
    }
    painter.fillRect(band, stripe);
  }
  painter.fillRect(ground, platform::ToQColor(m.barColor));
  if (!customizing && MouseMode() == kMouseModeFormatBrush) {
    for (const TBarItem& item : bar.Items()) {
      if (!item.box || !IsFormatBrushCommand(item.box->Command())) continue;
      // The boxes are widgets of their own, so their frame goes on the bar around them: two pixels
      // thick in a three-pixel rim, which leaves a one-pixel gap. It must follow the ground fill,
      // which would erase it.
      FrameInside(painter, item.box->geometry().adjusted(-3, -3, 3, 3), kFormatBrushFrameColour, 2);
    }
  }
  for (const TBarItem& item : bar.Items()) {
    TCommandBarButton* button = item.button;
    // Buttons outside the area are skipped although the ground was filled whole, so the painter
    // must be clipped to the area, or those buttons disappear.
    if (button && button->visible && button->bounds.intersects(area))
      PaintCommandBarButton(*button, painter);
  }
}

QImage CommandBarPicture(TCommandBar& bar, double ratio) {
  // The size is scaled to device pixels, while the ratio set on the picture keeps the painting in
  // logical ones. Box controls are not rendered, only the brush frames around them.
  QImage picture(static_cast<int>(bar.width() * ratio), static_cast<int>(bar.height() * ratio),
                 QImage::Format_RGB32);
  picture.setDevicePixelRatio(ratio);
  picture.fill(Qt::black);
  QPainter painter(&picture);
  PaintCommandBar(bar, painter, bar.rect());
  return picture;
}

}  // namespace qm
