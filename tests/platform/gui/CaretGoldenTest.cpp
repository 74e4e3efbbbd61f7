// Golden images of the caret's shapes (widths, colours, the italic
// staircase, the indicators and the big navigation caret), drawn over white
// paper as the window draws them, and of the page thumbnails (a page with
// header, footer and page number, facing pages, columns, an envelope).
// Both are drawn without a layout, so they keep no box-tree text.
// Set QUILMERE_UPDATE_GOLDENS to write the images again after a change that
// is meant to alter them.
#include "platform/gui/QtCanvas.h"
#include "platform/gui/WidgetApplication.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/Formats.h"
#include "layout/CaretShapes.h"
#include "platform/gui/CaretMetrics.h"
#include "platform/gui/GuiPaintSupport.h"

namespace qm::painttest {
namespace {

// Each caret picture exclusive-ored onto white paper, side by side, 4 pixels
// apart, top-aligned.
QImage CaretStrip(const std::vector<TCaretImage>& carets) {
  std::int32_t width = 4, height = 0;
  for (const TCaretImage& caret : carets) {
    width += caret.width + 4;
    height = std::max(height, caret.height);
  }
  QImage image(width, height + 8, QImage::Format_RGB32);
  image.fill(Qt::white);
  std::int32_t x = 4;
  for (const TCaretImage& caret : carets) {
    for (std::int32_t y = 0; y < caret.height; ++y) {
      for (std::int32_t i = 0; i < caret.width; ++i) {
        const std::uint32_t mask = caret.pixels[static_cast<std::size_t>(y * caret.width + i)];
        image.setPixel(x + i, y + 4, 0xFF000000u | (0xFFFFFFu ^ mask));
      }
    }
    x += caret.width + 4;
  }
  return image;
}

TEST(CaretGolden, WidthsColoursSlantsAndIndicators) {
  platform::EnsureWidgetApplication();
  SetCaretSystemMetrics(1, 96);
  TFontFormat format;
  SetDefaultCharFormatWithFont(format);
  const TCaretFont upright{15, 5, false};
  const TCaretFont italic{15, 5, true};
  std::vector<TCaretImage> carets;
  auto draw = [&](TCaretOptions options, const TCaretFont& font, std::uint32_t flags,
                  bool flashing) {
    DrawCaretShape(options, format, font, flags | kCaretShapeDraw, flashing);
    carets.push_back(CaretImage());
  };
  TCaretOptions options;
  draw(options, upright, 0, false);
  options.insertWidth = 3;
  draw(options, upright, 0, false);
  options.overwriteWidth = 8;
  options.overwriteColor = 0x0000C0;
  draw(options, upright, kCaretShapeOverwrite, false);
  draw(options, italic, 0, false);
  options.flags = kCaretIndicator;
  options.indicatorColor = 0x00A000;
  draw(options, upright, 0, false);
  options.flags = kCaretIndicator | kCaretIndicatorCircle;
  options.insertColor = 0xC00000;
  draw(options, upright, 0, false);
  draw(options, italic, 0, false);
  options.flags = kCaretNavigationFlash;
  draw(options, upright, 0, true);
  SetCaretSystemMetrics(2, 96);
  EXPECT_TRUE(MatchesGolden(CaretStrip(carets), "caret-shapes"));
}

TEST(CaretGolden, PageThumbnails) {
  platform::EnsureWidgetApplication();
  platform::TQtCanvas canvas(4 * 130, 130);
  TPagePreview page;
  SetDefaultPageSetup(page.page);
  page.page.textWidth = page.page.pageWidth - 2 * 1440;
  page.flags = kPreviewFrame;
  page.headerFooterLayout = 2;
  page.pageNumber = TPageNumberMark{false, 2};
  DrawPagePreview(canvas, {0, 0, 130, 130}, page);

  TPagePreview facing = page;
  facing.page.mirrorMargins = 1;
  facing.page.leftMargin = 2160;
  facing.pageNumber = TPageNumberMark{true, 4};
  DrawPagePreview(canvas, {130, 0, 260, 130}, facing);

  TSectFormat columns;
  columns.columnCount = 3;
  columns.equalColumns = 0;
  columns.separatorLine = 1;
  for (int c = 0; c < 3; ++c) {
    columns.columns[static_cast<std::size_t>(c)].width = c == 1 ? 3000 : 2000;
    columns.columns[static_cast<std::size_t>(c)].spaceAfter = 720;
  }
  FitColumnWidths(columns, page.page);
  TPagePreview withColumns = page;
  withColumns.headerFooterLayout = 0;
  withColumns.columns = &columns;
  DrawPagePreview(canvas, {260, 0, 390, 130}, withColumns);

  TPagePreview envelope;
  SetDefaultPageSetup(envelope.page);
  envelope.page.pageWidth = 13680;  // a #10 envelope, landscape
  envelope.page.pageHeight = 5940;
  envelope.flags = kPreviewFrame | kPreviewEnvelope;
  DrawPagePreview(canvas, {390, 0, 520, 130}, envelope);
  EXPECT_TRUE(MatchesGolden(canvas.Copy(canvas.Extent()), "page-thumbnails"));
}

// The caret is as wide as the widgets style says; without a style to ask
// (no widgets application) the caret shapes take their own default width.
TEST(CaretPlatform, TheWidthComesFromTheWidgetsStyleWhenOneRuns) {
  platform::EnsureWidgetApplication();
  const platform::TCaretPlatformMetrics metrics = platform::CaretPlatformMetrics();
  EXPECT_GE(metrics.width, 0);
  EXPECT_GT(metrics.dpi, 0);
  SetCaretSystemMetrics(metrics.width, metrics.dpi);
  TFontFormat format;
  SetDefaultCharFormatWithFont(format);
  EXPECT_EQ(DrawCaretShape(TCaretOptions{}, format, {10, 2, false}, 0, false).width,
            metrics.width > 0 ? metrics.width : 2);
  SetCaretSystemMetrics(2, 96);
}

}  // namespace
}  // namespace qm::painttest
