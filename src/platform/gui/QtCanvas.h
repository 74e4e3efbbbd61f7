// The canvas on Qt: a QPainter over a 32-bit QImage (off-screen bitmaps,
// with direct access to their rows) or over another device's painter
// (windows, printers). Text is drawn by glyph index with a QRawFont made
// from the very font data and pixel size that measuring used.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>

#include "canvas/Canvas.h"

namespace qm::platform {

class TQtCanvas final : public ICanvas {
 public:
  // An off-screen bitmap of the size, 32 bits per pixel, filled white.
  TQtCanvas(std::int32_t width, std::int32_t height);
  // Draws through another device's painter over the extent; no pixel rows.
  TQtCanvas(QPainter& painter, const QRect& extent);
  ~TQtCanvas() override;
  TQtCanvas(const TQtCanvas&) = delete;
  TQtCanvas& operator=(const TQtCanvas&) = delete;

  TBoxRect Extent() const override { return extent_; }
  TBoxRect ClipRect() const override { return clip_; }
  void SetClipRect(const TBoxRect& rect) override;
  void FillRect(const TBoxRect& rect, TColor color) override;
  void InvertRect(const TBoxRect& rect) override;
  void DrawGlyphs(const TGlyphRun& run) override;
  void DrawPolyline(std::span<const TBoxPoint> points, TColor color, std::int32_t width,
                    TPenStyle style) override;
  void DrawBitmap(const TBoxRect& rect, const TBitmap& bitmap) override;
  void CopyFrom(ICanvas& source, const TBoxRect& rect) override;
  const TPixelRows* Pixels() override;

  // The bitmap; null for a canvas over another device.
  const QImage* Image() const { return image_.get(); }
  // The part of the bitmap within the rectangle, as a copy.
  QImage Copy(const TBoxRect& rect) const;

 private:
  void DrawBoxGlyphs(const TGlyphRun& run);

  std::unique_ptr<QImage> image_;
  std::unique_ptr<QPainter> ownPainter_;
  QPainter* painter_;
  TBoxRect extent_;
  TBoxRect clip_;
  TPixelRows rows_;
};

// Makes the service bitmap a TQtCanvas.
// Our colour (red in the low byte) as Qt's.
QColor ToQColor(TColor color);

void InstallQtBitmapFactory();
// The desktop's window and window-text colours for unset colour-scheme slots.
void InstallQtSystemColors();
// A plain GUI application for painting outside the program (tools, tests,
// benchmarks), which loads no widget library: made on the off-screen
// platform unless one exists or a display is named. Dialogs need
// EnsureWidgetApplication instead.
void EnsureGuiApplication();

// Writes the bitmap as a PNG file; false when it cannot be written.
bool SavePng(const TQtCanvas& canvas, const QString& path);

}  // namespace qm::platform
