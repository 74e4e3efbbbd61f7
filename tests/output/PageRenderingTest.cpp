// Tests that render pages in a real font through the Qt canvas: the ink
// stays within the places layout gave the characters at every zoom, and
// pages are written as PNG files at the zoom. (Pages painted per second are a
// benchmark: bench/PaintBench.cpp.)
#include "output/PageImages.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "layout/LineGeometry.h"
#include "layout/ViewGeometry.h"
#include "platform/gui/GuiPaintSupport.h"
#include "support/ExternalTools.h"

namespace qm::painttest {
namespace {

class PageRendering : public GuiPaintFixture {
 protected:
  void SetUp() override {
    GuiPaintFixture::SetUp();
    if (!UseFont(u"DejaVu Serif"))
      SKIP_WITHOUT_TOOL() << "DejaVu Serif (fonts-dejavu-core) is not installed";
  }
};

// Spaces stay free of ink: were glyphs drawn where the font's own advances
// put them rather than where layout did, words would drift into them.
TEST_F(PageRendering, InkStaysWithinTheLaidOutCharacters) {
  Par(u"Wide words, narrow lines; illicit iii mmm WWW. Avoid Tofu AV To.");
  for (std::int32_t zoom : {100, 150, 200}) {
    ViewOf(doc).Zoom = zoom;
    Show();
    const QImage image = RenderView();
    const TLine& line = *doc.Par(0).lines.front();
    const TBoxPoint origin = LineOrigin(line);
    const TParText text = doc.Par(0).GetText();
    std::int32_t checked = 0;
    for (std::int32_t k = 0; k < line.charCount; ++k) {
      if (text[line.firstChar + k] != u' ') continue;
      // The inner columns of the space, over the whole line.
      const std::int32_t right = std::min(origin.x + ZoomedX(line, k + 1) - 1, image.width());
      for (std::int32_t x = origin.x + ZoomedX(line, k) + 1; x < right; ++x) {
        for (std::int32_t y = origin.y; y < origin.y + HeightPixels(line); ++y) {
          EXPECT_EQ(image.pixel(x, y) & 0xFFFFFF, 0xFFFFFFu)
              << "ink in the space at " << k << " (" << x << ", " << y << ") at " << zoom << " %";
          ++checked;
        }
      }
    }
    EXPECT_GT(checked, 0);
  }
}

TEST_F(PageRendering, PagesAreWrittenAsPngFilesAtTheZoom) {
  Par(u"first page|");
  Par(u"second page");
  Show();
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QStringList written = RenderPagesToPng(doc, folder.path() + "/pages", 200);
  ASSERT_EQ(written.size(), 2);
  EXPECT_TRUE(written[0].endsWith("page-0001.png"));
  const QImage page(written[1]);
  EXPECT_EQ(page.size(), QSize(768, 576));  // 4 × 3 inches at 200 %
  EXPECT_TRUE(RenderPage(doc, 2, 100).isNull());
  // Some ink on the white page.
  bool ink = false;
  for (int y = 0; y < page.height() && !ink; ++y) {
    for (int x = 0; x < page.width() && !ink; ++x) ink = (page.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
  }
  EXPECT_TRUE(ink);
}

}  // namespace
}  // namespace qm::painttest
