/*
 * Loads a file into a document that has no window and paints its first page into an image, either
 * at 100 % with room around it or zoomed to a given width. PreviewFirstPage runs the whole path
 * with a temporary previewer: open, render, and free the document on return. PreviewContentRect
 * then finds the part of such an image worth showing, and relies on the surround having the same
 * palette colour that RenderPage painted. DrawCentredPicture is independent of documents and only
 * reduces and places an image in a control.
 */
#include "ui/windows/DocumentPreviewer.h"

#include <QGuiApplication>
#include <QPointer>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "core/Colors.h"
#include "core/pictures/Bitmap.h"
#include "core/TextLocalization.h"
#include "core/Twips.h"
#include "core/Units.h"
#include "document/Document.h"
#include "formats/Open.h"
#include "layout/Pagination.h"
#include "layout/ViewGeometry.h"
#include "output/PageImages.h"
#include "resources/UiTexts.h"
#include "ui/windows/MainWindow.h"
#include "ui/windows/ScreenUnits.h"
#include "ui/windows/StatusBar.h"

namespace qm {
namespace {

// The screen of the program's main window; the primary one before there is one.
QScreen* PreviewerScreen() {
  // Can still be null when there is no screen at all; RenderPage tests for that.
  if (MainWindow() && MainWindow()->screen()) return MainWindow()->screen();
  return QGuiApplication::primaryScreen();
}

// Loading shows its progress in the status bar; what the bar showed before
// comes back afterwards.
class TPreviewProgressScope {
 public:
  TPreviewProgressScope() : bar_(MainWindow() ? MainWindow()->StatusBarWidget() : nullptr) {
    if (bar_) bar_->SaveProgressState();
  }
  ~TPreviewProgressScope() {
    if (bar_) bar_->RestoreProgressState();
  }
  TPreviewProgressScope(const TPreviewProgressScope&) = delete;
  TPreviewProgressScope& operator=(const TPreviewProgressScope&) = delete;

 private:
  // Becomes null by itself if the status bar is destroyed during loading, so the destructor does
  // not touch a deleted widget.
  QPointer<TStatusBar> bar_;
};

QColor PreviewQColor(TColor color) {
  return QColor(static_cast<int>(RedOf(color)), static_cast<int>(GreenOf(color)),
                static_cast<int>(BlueOf(color)));
}

}  // namespace

// Constructor and destructor are defined here because the header only declares TDoc, and the
// unique_ptr needs the complete type to delete it.
TDocPreviewer::TDocPreviewer() = default;
TDocPreviewer::~TDocPreviewer() = default;

std::int32_t PreviewPageMargin() { return ScaleByUIFont(8); }

// Loads into a local document and keeps it only on success, so after a failure the previewer is
// empty, not showing the earlier file. The progress scope restores the status bar on each way out.
bool TDocPreviewer::Open(const std::u16string& fileName, std::int32_t format) {
  Close();
  auto document = std::make_unique<TDoc>();
  TDocOpeningOptions options;
  options.fileName = fileName;
  options.format = format;
  options.mode = kOpenReadOnly | kOpenCopyWithoutAsking | kOpenNoFormatQuestion | kOpenComplete;
  const TPreviewProgressScope progress;
  // A reader that throws leaves the previewer as empty as one that fails.
  try {
    if (!LoadFromFile(*document, options)) return false;
  } catch (...) {
    return false;
  }
  doc_ = std::move(document);
  return true;
}

void TDocPreviewer::Close() { doc_.reset(); }

void TDocPreviewer::RenderPage(QImage& bitmap, bool fit) {
  if (!doc_) return;
  const TStandardPaletteScope palette;
  std::int32_t zoom = 100;
  // With fit the page's text width fills the bitmap and the margins fall away.
  std::int32_t leftMargin = 0;
  if (fit && bitmap.width() > 0 && !doc_->Sections.empty()) {
    const TPageParams& setup = doc_->Sections.front()->pageSetup;
    // Kept at 1 or more because it divides below; margins as wide as the page would otherwise give
    // zero or less.
    const std::int32_t textWidth = std::max(
        TwipsToPixels(setup.pageWidth - setup.leftMargin - setup.rightMargin, kScreenDpi), 1);
    // At 96 dpi a page 12240 twips wide with margins of 1440 has 9360 twips of text, or 624
    // pixels. A bitmap 312 pixels wide then asks for a zoom of 50, subject to the zoom limits.
    zoom = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(MulDiv(bitmap.width(), 100, textWidth), kMinZoom, kMaxZoom));
    leftMargin = TwipsToPixels(setup.leftMargin, zoom, kScreenDpi);
  }
  // The qualification is needed: inside this method the plain name would find the member function.
  // Page 0 is the first page.
  const QImage page = qm::RenderPage(*doc_, 0, zoom);
  if (page.isNull()) return;
  const std::int32_t margin = fit ? 0 : PreviewPageMargin();
  if (!fit) {
    const QRect screen = PreviewerScreen() ? PreviewerScreen()->geometry() : QRect(0, 0, 4096, 4096);
    // Replaces the caller's bitmap. A page of 816 by 1056 pixels with a margin of 8 gives 832 by
    // 1072; what exceeds the screen is cut off at the right and bottom, not reduced.
    bitmap = QImage(std::min(screen.width(), page.width() + 2 * margin),
                    std::min(screen.height(), page.height() + 2 * margin), QImage::Format_RGB32);
  }
  if (bitmap.isNull()) return;
  const TColorPalette& colors = ColorManager().StandardPalette();
  QPainter painter(&bitmap);
  painter.fillRect(bitmap.rect(), PreviewQColor(colors.Color(kColorInterpageSpace)));
  // With fit the page is shifted left by its zoomed margin, so the text begins at the bitmap's
  // left edge; in the example above that is 48 pixels.
  const int x = fit ? -leftMargin : margin;
  painter.drawImage(x, margin, page);
}

QImage PreviewFirstPage(const std::u16string& fileName, std::int32_t format, QSize size) {
  TDocPreviewer previewer;
  if (!previewer.Open(fileName, format)) return {};
  // An empty size selects the 100 % rendering, where RenderPage creates the bitmap itself.
  const bool fit = !size.isEmpty();
  QImage bitmap;
  if (fit) bitmap = QImage(size, QImage::Format_RGB32);
  previewer.RenderPage(bitmap, fit);
  return bitmap;
}

// Copies the page into a bitmap with the surround turned white and crops that. When the copy
// cannot be made or nothing but white is found, the whole image is the answer.
QRect PreviewContentRect(const QImage& page, bool fullWidth) {
  const QImage pixels = page.convertToFormat(QImage::Format_RGB32);
  TBitmap bitmap;
  if (pixels.isNull() || !bitmap.Create(pixels.width(), pixels.height(), 32)) return page.rect();
  // The room the previewer leaves around the page counts as paper too.
  const QRgb ground =
      PreviewQColor(ColorManager().StandardPalette().Color(kColorInterpageSpace)).rgb() & 0xFFFFFFu;
  for (int y = 0; y < pixels.height(); ++y) {
    const auto* from = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
    auto* to = reinterpret_cast<std::uint32_t*>(bitmap.Row(y));
    for (int x = 0; x < pixels.width(); ++x) {
      // The top byte is masked off so that only the colour is compared; `ground` is masked in the
      // same way.
      const std::uint32_t colour = from[x] & 0xFFFFFFu;
      to[x] = colour == ground ? 0xFFFFFFu : colour;
    }
  }
  const TBitmapRect content = CropToContent(bitmap, 0xFFFFFF);
  // Right and bottom lie just past the content, so plain differences give the size: left 10 and
  // right 50 make a width of 40.
  QRect rect(content.left, content.top, content.right - content.left, content.bottom - content.top);
  if (rect.isEmpty()) return page.rect();
  if (fullWidth) rect = QRect(0, rect.top(), page.width(), rect.height());
  return rect;
}

QColor PreviewPageColor() {
  return PreviewQColor(ColorManager().StandardPalette().Color(kColorPageBackground));
}

QColor PreviewSurroundColor() {
  return PreviewQColor(ColorManager().StandardPalette().Color(kColorInterpageSpace));
}

void DrawCentredPicture(QPainter& painter, const QImage* picture, const QWidget& control) {
  const QRect area = control.contentsRect();
  painter.fillRect(control.rect(), control.palette().color(control.backgroundRole()));
  if (!picture || picture->width() == 0 || picture->height() == 0) {
    painter.setPen(control.palette().color(control.foregroundRole()));
    painter.drawText(area, Qt::AlignCenter, QString::fromStdString(UiText(kTxtNoneInParens)));
    return;
  }
  // Never below 1, so small pictures are not enlarged. A picture of 800 by 300 in an area of 400
  // by 300 gives a divisor of 2 and is drawn at 400 by 150, 75 pixels down. The inner limits
  // prevent division by zero in a collapsed control.
  const double divisor =
      std::max({1.0, static_cast<double>(picture->width()) / std::max(area.width(), 1),
                static_cast<double>(picture->height()) / std::max(area.height(), 1)});
  const QSize size(std::max(2, static_cast<int>(picture->width() / divisor)),
                   std::max(2, static_cast<int>(picture->height() / divisor)));
  const QRect target(area.x() + (area.width() - size.width()) / 2,
                     area.y() + (area.height() - size.height()) / 2, size.width(), size.height());
  // An unreduced picture is copied pixel for pixel; smoothing is switched on only for scaling.
  if (size == picture->size()) {
    painter.drawImage(target.topLeft(), *picture);
  } else {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, *picture);
  }
}

}  // namespace qm
