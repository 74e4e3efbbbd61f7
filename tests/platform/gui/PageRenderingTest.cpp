// Tests that render pages in a real font through the Qt canvas: the ink
// stays within the places layout gave the characters at every zoom, pages
// are written as PNG files, and a benchmark of pages painted per second.
#include "platform/gui/PageImages.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "layout/LineGeometry.h"
#include "platform/gui/GuiPaintSupport.h"

namespace qm::painttest {
namespace {

class PageRendering : public GuiPaintFixture {
 protected:
  void SetUp() override {
    GuiPaintFixture::SetUp();
    if (!UseFont(u"DejaVu Serif"))
      GTEST_SKIP() << "DejaVu Serif (fonts-dejavu-core) is not installed";
  }
};

// Spaces stay free of ink: were glyphs drawn where the font's own advances
// put them rather than where layout did, words would drift into them.
TEST_F(PageRendering, InkStaysWithinTheLaidOutCharacters) {
  Par(u"Wide words, narrow lines; illicit iii mmm WWW. Avoid Tofu AV To.");
  for (std::int32_t zoom : {100, 150, 200}) {
    doc.Zoom = zoom;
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
  const QStringList written = platform::RenderPagesToPng(doc, folder.path() + "/pages", 200);
  ASSERT_EQ(written.size(), 2);
  EXPECT_TRUE(written[0].endsWith("page-0001.png"));
  const QImage page(written[1]);
  EXPECT_EQ(page.size(), QSize(768, 576));  // 4 × 3 inches at 200 %
  EXPECT_TRUE(platform::RenderPage(doc, 2, 100).isNull());
  // Some ink on the white page.
  bool ink = false;
  for (int y = 0; y < page.height() && !ink; ++y) {
    for (int x = 0; x < page.width() && !ink; ++x) ink = (page.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
  }
  EXPECT_TRUE(ink);
}

// Not a check: prints how many pages are painted per second at 100 % and
// 200 % (a page of body text, straight onto a bitmap as export does).
TEST_F(PageRendering, BenchmarkPagesPaintedPerSecond) {
  TPageParams& setup = doc.Sections.back()->pageSetup;
  setup.pageWidth = 12240;
  setup.pageHeight = 15840;
  setup.leftMargin = setup.rightMargin = setup.topMargin = setup.bottomMargin = 1440;
  setup.textWidth = 9360;
  const std::u16string sentence =
      u"Made years this it these if or even take on used is were you for year good. ";
  for (int i = 0; i < 200; ++i) {
    TPar& par = OpenPar();
    for (int k = 0; k < 5; ++k) Text(par, sentence);
    if (i % 3 == 0) AppendFormatted(par, u"bold words", kCharBold, 1, 0);
    End(par);
  }
  Show();
  const std::int32_t pages = std::min(PageCount(doc), 20);
  ASSERT_GT(pages, 5);
  for (std::int32_t zoom : {100, 200}) {
    platform::RenderPage(doc, 0, zoom);  // widths measured at the zoom once
    const auto start = std::chrono::steady_clock::now();
    for (std::int32_t page = 0; page < pages; ++page) platform::RenderPage(doc, page, zoom);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double rate = pages / std::max(seconds, 1e-9);
    std::printf("pages painted per second at %d %%: %.0f\n", zoom, rate);
    RecordProperty("pages_per_second_" + std::to_string(zoom), static_cast<int>(rate));
  }
}

}  // namespace
}  // namespace qm::painttest
